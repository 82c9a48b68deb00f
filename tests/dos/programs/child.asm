; Started by PARENT.EXE: prints its command tail, its PSP and its parent's, asks for the
; device information of handle 4 (see print_answer), and ends with exit status 2Ah.
;   CHILD [<tail>] PSP <psp> PARENT <parent>
;   HANDLE4 <carry> <ax> <bx>
        .8086
        EXTRN   print_string:NEAR, print_hex:NEAR, print_newline:NEAR, print_answer:NEAR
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
        mov     ax, 4400h
        mov     bx, 4
        int     21h
        mov     dx, OFFSET DGROUP:handle_label
        call    print_answer
        mov     ax, 4C2Ah
        int     21h
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
child_label  DB 'CHILD [$'
psp_label    DB '] PSP $'
parent_label DB ' PARENT $'
handle_label DB 'HANDLE4$'
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
