; Prints its command tail as given and the PSP fields that DOS filled in:
;   TAIL <length> [<the length's worth of bytes from PSP:81h>]
;   PSP <psp> <SAME|DIFF> TOP <top> PARENT <parent> ENV <env> TERM <segment>:<offset>
;   PATH <program path, from after the environment strings>
; SAME: functions 51h and 62h and ES and DS at entry all give the same PSP.
        .8086
        EXTRN   print_string:NEAR, print_hex:NEAR, print_newline:NEAR, print_char:NEAR
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
start:  mov     bp, es
        mov     si, ds
        mov     ax, DGROUP
        mov     ds, ax
        mov     ah, 62h
        int     21h
        mov     psp, bx
        mov     same, 1
        cmp     bp, bx
        jne     differs
        cmp     si, bx
        jne     differs
        mov     ah, 51h
        int     21h
        cmp     bx, psp
        je      tail_line
differs:
        mov     same, 0

tail_line:
        mov     es, psp
        mov     dx, OFFSET DGROUP:tail_label
        call    print_string
        xor     ax, ax
        mov     al, es:[80h]
        call    print_hex
        mov     dl, ' '
        call    print_char
        mov     dl, '['
        call    print_char
        xor     cx, cx
        mov     cl, es:[80h]
        mov     bx, 1
        mov     dx, 81h
        push    ds
        mov     ax, es
        mov     ds, ax
        mov     ah, 40h
        int     21h
        pop     ds
        mov     dl, ']'
        call    print_char
        call    print_newline

        mov     dx, OFFSET DGROUP:psp_label
        call    print_string
        mov     ax, psp
        call    print_hex
        mov     dx, OFFSET DGROUP:same_label
        cmp     same, 1
        je      show_same
        mov     dx, OFFSET DGROUP:diff_label
show_same:
        call    print_string
        mov     dx, OFFSET DGROUP:top_label
        call    print_string
        mov     ax, es:[2]
        call    print_hex
        mov     dx, OFFSET DGROUP:parent_label
        call    print_string
        mov     ax, es:[16h]
        call    print_hex
        mov     dx, OFFSET DGROUP:env_label
        call    print_string
        mov     ax, es:[2Ch]
        call    print_hex
        mov     dx, OFFSET DGROUP:term_label
        call    print_string
        mov     ax, es:[0Ch]
        call    print_hex
        mov     dl, ':'
        call    print_char
        mov     ax, es:[0Ah]
        call    print_hex
        call    print_newline

        ; The environment: strings up to an empty one, a count word, then the path.
        mov     dx, OFFSET DGROUP:path_label
        call    print_string
        mov     es, es:[2Ch]
        xor     di, di
next_string:
        cmp     BYTE PTR es:[di], 0
        je      strings_end
skip_string:
        inc     di
        cmp     BYTE PTR es:[di], 0
        jne     skip_string
        inc     di
        jmp     next_string
strings_end:
        add     di, 3
path_char:
        mov     dl, es:[di]
        or      dl, dl
        jz      path_end
        call    print_char
        inc     di
        jmp     path_char
path_end:
        call    print_newline
        mov     ax, 4C00h
        int     21h
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
psp     DW      0
same    DB      0
tail_label   DB 'TAIL $'
psp_label    DB 'PSP $'
same_label   DB ' SAME$'
diff_label   DB ' DIFF$'
top_label    DB ' TOP $'
parent_label DB ' PARENT $'
env_label    DB ' ENV $'
term_label   DB ' TERM $'
path_label   DB 'PATH $'
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
