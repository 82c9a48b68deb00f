; Started by PARENT.EXE: prints its command tail, its PSP and its parent's, and ends with
; exit status 2Ah.
;   CHILD [<tail>] PSP <psp> PARENT <parent>
        .8086
        EXTRN   print_string:NEAR, print_hex:NEAR, print_newline:NEAR, print_char:NEAR
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
start:  mov     ax, DGROUP
        mov     ds, ax
        mov     dx, OFFSET DGROUP:child_label
        call    print_string
        xor     cx, cx
        mov     cl, es:[80h]
        mov     bx, 1
        mov     dx, 81h
        push    ds
        push    es
        pop     ds
        mov     ah, 40h
        int     21h
        pop     ds
        mov     dx, OFFSET DGROUP:psp_label
        call    print_string
        mov     ax, es
        call    print_hex
        mov     dx, OFFSET DGROUP:parent_label
        call    print_string
        mov     ax, es:[16h]
        call    print_hex
        call    print_newline
        mov     ax, 4C2Ah
        int     21h
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
child_label  DB 'CHILD [$'
psp_label    DB '] PSP $'
parent_label DB ' PARENT $'
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
