; Reads standard input (handle 0) 16 bytes at a time with 3Fh until it gives 0 bytes,
; and writes each piece to standard output between brackets.
        .8086
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
start:  mov     ax, DGROUP
        mov     ds, ax
again:  mov     ah, 3Fh
        xor     bx, bx
        mov     cx, 16
        mov     dx, OFFSET DGROUP:piece
        int     21h
        jc      failed
        or      ax, ax
        jz      done
        push    ax
        mov     dx, OFFSET DGROUP:opening
        call    one
        pop     cx
        mov     ah, 40h
        mov     bx, 1
        mov     dx, OFFSET DGROUP:piece
        int     21h
        mov     dx, OFFSET DGROUP:closing
        call    one
        jmp     again
done:   mov     ax, 4C00h
        int     21h
failed: mov     ax, 4C01h
        int     21h

; DS:DX: one byte to standard output.
one     PROC NEAR
        mov     ah, 40h
        mov     bx, 1
        mov     cx, 1
        int     21h
        ret
one     ENDP
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
opening DB      '['
closing DB      ']'
piece   DB      16 DUP (0)
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
