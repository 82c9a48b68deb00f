; One file service on the path in the command tail, for tables of names: the tail is a
; letter, a blank and the path (for N, two paths separated by a blank). Prints the letter,
; the carry and AX (see print_answer), and closes a handle it was given.
;   O  3Dh 00h open for reading      W  3Dh 02h open for reading and writing
;   C  3Ch create                    X  5Bh create new
;   D  41h delete                    A  4300h attributes (CX shown as BX)
;   M  39h make folder               R  3Ah remove folder      N  56h rename
;   P  3Dh 02h, and when refused 3Dh 00h, as a program does that may write the file
        .8086
        EXTRN   print_answer:NEAR
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
start:  mov     ax, DGROUP
        mov     ds, ax
        ; The tail's text, as two zero-ended paths, into this program's data.
        xor     cx, cx
        mov     cl, es:[80h]
        mov     si, 81h
        mov     di, OFFSET DGROUP:operation
        mov     bx, OFFSET DGROUP:second
copy:   jcxz    copied
        mov     al, es:[si]
        inc     si
        dec     cx
        cmp     al, ' '
        jne     keep
        cmp     di, OFFSET DGROUP:first
        jbe     copy
        mov     BYTE PTR [di], 0
        mov     di, bx
        jmp     copy
keep:   mov     [di], al
        inc     di
        jmp     copy
copied: mov     BYTE PTR [di], 0
        mov     dx, OFFSET DGROUP:first
        mov     al, operation
        mov     bx, OFFSET DGROUP:calls
find:   cmp     BYTE PTR [bx], 0
        je      unknown
        cmp     al, [bx]
        je      found
        add     bx, 3
        jmp     find
found:  mov     ax, [bx + 1]
        xor     cx, cx
        push    ds
        pop     es
        mov     di, OFFSET DGROUP:second
        int     21h
        jnc     answered
        cmp     operation, 'P'
        stc                             ; the refusal's carry, which CMP cleared
        jne     answered
        mov     ax, 3D00h
        int     21h
answered:
        mov     bx, cx
        pushf
        mov     cl, operation
        mov     label_text, cl
        popf
        push    ax
        mov     dx, OFFSET DGROUP:label_text
        call    print_answer
        pop     bx
        jc      done
        cmp     operation, 'O'
        je      close
        cmp     operation, 'W'
        je      close
        cmp     operation, 'P'
        je      close
        cmp     operation, 'C'
        je      close
        cmp     operation, 'X'
        jne     done
close:  mov     ah, 3Eh
        int     21h
done:   mov     ax, 4C00h
        int     21h
unknown:
        mov     ax, 4C01h
        int     21h
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
; The letter and the AX of each service.
calls   DB      'O'
        DW      3D00h
        DB      'W'
        DW      3D02h
        DB      'P'
        DW      3D02h
        DB      'C'
        DW      3C00h
        DB      'X'
        DW      5B00h
        DB      'D'
        DW      4100h
        DB      'A'
        DW      4300h
        DB      'M'
        DW      3900h
        DB      'R'
        DW      3A00h
        DB      'N'
        DW      5600h
        DB      0
label_text DB   '?$'
operation  DB   0
first      DB   130 DUP (0)
second     DB   130 DUP (0)
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
