; Handles across EXEC, one line per answer (see print_answer):
;   CREATE   3Ch of SHARED.TXT: handle 5, which the child inherits
;   PRIVATE  3Dh 82h of SHARED.TXT (read/write, not inherited): handle 6
;   (HEIR.EXE's lines)
;   AFTER    42h 01h by 0 on handle 5: 10 (0Ah), for the child's write moved the one
;            position both handles share
;   PARENT   40h to handle 5, still open though the child ended
        .8086
        EXTRN   print_answer:NEAR
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
start:  mov     ax, DGROUP
        mov     ds, ax
        mov     bx, 1000h
        mov     ah, 4Ah
        int     21h
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, OFFSET DGROUP:shared_name
        int     21h
        mov     dx, OFFSET DGROUP:create_label
        call    print_answer
        mov     ax, 3D82h
        mov     dx, OFFSET DGROUP:shared_name
        int     21h
        mov     dx, OFFSET DGROUP:private_label
        call    print_answer

        mov     WORD PTR params[4], ds
        push    ds
        pop     es
        mov     bx, OFFSET DGROUP:params
        mov     dx, OFFSET DGROUP:heir_name
        mov     ax, 4B00h
        int     21h
        mov     ax, DGROUP
        mov     ds, ax

        mov     ax, 4201h
        mov     bx, 5
        xor     cx, cx
        xor     dx, dx
        int     21h
        mov     dx, OFFSET DGROUP:after_label
        call    print_answer
        mov     ah, 40h
        mov     bx, 5
        mov     cx, parent_length
        mov     dx, OFFSET DGROUP:parent_text
        int     21h
        mov     dx, OFFSET DGROUP:parent_label
        call    print_answer
        mov     ax, 4C00h
        int     21h
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
params  DW      0
        DW      OFFSET DGROUP:tail, 0
        DW      0, 0, 0, 0
tail    DB      0, 13
heir_name   DB  'HEIR.EXE', 0
shared_name DB  'SHARED.TXT', 0
parent_text DB  'FROM PARENT'
parent_length EQU $ - parent_text
create_label  DB 'CREATE$'
private_label DB 'PRIVATE$'
after_label   DB 'AFTER$'
parent_label  DB 'PARENT$'
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
