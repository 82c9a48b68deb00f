; Hello world as an MZ executable: its data segment found through a load-time relocation,
; its text written to the standard output handle, exit status 0.
        .8086
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP, SS:DGROUP
start:  mov     ax, DGROUP
        mov     ds, ax
        mov     ah, 40h
        mov     bx, 1
        mov     cx, message_length
        mov     dx, OFFSET DGROUP:message
        int     21h
        mov     ax, 4C00h
        int     21h
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
message DB      'Hello, world!', 13, 10
message_length EQU $ - message
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
