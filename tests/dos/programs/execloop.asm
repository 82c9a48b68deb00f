; Tries 1001 times to start a program that is not there, then ends with status 0.
        .8086
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
start:  mov     ax, DGROUP
        mov     ds, ax
        mov     bx, 1000h
        mov     ah, 4Ah
        int     21h
        push    ds
        pop     es
        mov     cx, 1001
again:  mov     bx, OFFSET DGROUP:params
        mov     dx, OFFSET DGROUP:missing
        mov     ax, 4B00h
        int     21h
        loop    again
        mov     ax, 4C00h
        int     21h
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
params  DW      0, 0, 0, 0, 0, 0, 0
missing DB      'MISSING.EXE', 0
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
