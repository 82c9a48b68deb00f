; Divides by zero without a handler of its own: MS-DOS shows "Divide overflow" and ends
; the program, so AFTER never comes.
        .8086
        EXTRN   print_string:NEAR
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
start:  mov     ax, DGROUP
        mov     ds, ax
        mov     dx, OFFSET DGROUP:before_text
        call    print_string
        mov     ax, 1234h
        xor     bl, bl
        div     bl
        mov     dx, OFFSET DGROUP:after_text
        call    print_string
        mov     ax, 4C07h
        int     21h
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
before_text DB  'BEFORE', 13, 10, '$'
after_text  DB  'AFTER', 13, 10, '$'
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
