; Started by INHERIT.EXE, which opened handles 5 and 6 (see print_answer):
;   CHILD5   40h to handle 5, inherited: 10 (0Ah) bytes written
;   CHILD6   40h to handle 6, which was opened not to be inherited: error 6
; It ends without closing handle 5; the parent's stays open.
        .8086
        EXTRN   print_answer:NEAR
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
start:  mov     ax, DGROUP
        mov     ds, ax
        mov     ah, 40h
        mov     bx, 5
        mov     cx, child_length
        mov     dx, OFFSET DGROUP:child_text
        int     21h
        mov     dx, OFFSET DGROUP:child5_label
        call    print_answer
        mov     ah, 40h
        mov     bx, 6
        mov     cx, child_length
        mov     dx, OFFSET DGROUP:child_text
        int     21h
        mov     dx, OFFSET DGROUP:child6_label
        call    print_answer
        mov     ax, 4C00h
        int     21h
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
child_text  DB  'FROM CHILD'
child_length EQU $ - child_text
child5_label DB 'CHILD5$'
child6_label DB 'CHILD6$'
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
