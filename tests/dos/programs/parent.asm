; Starts CHILD.EXE through EXEC and reports what came back:
;   PARENT <psp>            (then it closes handle 4, which the child inherits closed)
;   REFUSED <carry> <error> <bx>  EXEC of a path that leaves the program folder
;   REFUSED <carry> <error> <bx>  EXEC of a file that is no program (an object module)
;   (the child's own lines)
;   RETURNED <carry> <4Dh word> <bx>, then STACK <SAME|MOVED>
;   AGAIN <carry> <4Dh word> <bx> the return code is given once
        .8086
        EXTRN   print_string:NEAR, print_hex:NEAR, print_newline:NEAR, print_answer:NEAR
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
start:  mov     ax, DGROUP
        mov     ds, ax
        mov     ah, 62h
        int     21h
        mov     psp, bx
        ; Keep 1000h paragraphs and give the rest back, so that the child finds room.
        mov     es, bx
        mov     bx, 1000h
        mov     ah, 4Ah
        int     21h
        jc      failed
        mov     dx, OFFSET DGROUP:parent_label
        call    print_string
        mov     ax, psp
        call    print_hex
        call    print_newline
        mov     bx, 4
        mov     ah, 3Eh
        int     21h
        jc      failed

        mov     WORD PTR params[4], ds
        push    ds
        pop     es
        mov     dx, OFFSET DGROUP:outside
        call    refused_exec
        mov     dx, OFFSET DGROUP:object_name
        call    refused_exec

        mov     saved_sp, sp
        mov     bx, OFFSET DGROUP:params
        mov     dx, OFFSET DGROUP:child_name
        mov     ax, 4B00h
        int     21h
        jc      failed
        mov     ax, DGROUP
        mov     ds, ax
        xor     bx, bx
        mov     ah, 4Dh
        int     21h
        mov     dx, OFFSET DGROUP:returned_label
        call    print_answer
        mov     dx, OFFSET DGROUP:same_label
        cmp     sp, saved_sp
        je      stack_shown
        mov     dx, OFFSET DGROUP:moved_label
stack_shown:
        call    print_string
        call    print_newline
        xor     bx, bx
        mov     ah, 4Dh
        int     21h
        mov     dx, OFFSET DGROUP:again_label
        call    print_answer
        mov     ax, 4C00h
        int     21h
failed: mov     dx, OFFSET DGROUP:failed_label
        call    print_answer
        mov     ax, 4C01h
        int     21h
; EXEC of the path at DS:DX, which DOS refuses: its REFUSED line.
refused_exec:
        mov     bx, OFFSET DGROUP:params
        mov     ax, 4B00h
        int     21h
        mov     dx, OFFSET DGROUP:refused_label
        call    print_answer
        ret
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
psp     DW      0
saved_sp DW     0
; EXEC parameter block: environment (0: the parent's), command tail, the two FCBs.
params  DW      0
        DW      OFFSET DGROUP:tail, 0
        DW      0, 0, 0, 0
tail    DB      12, ' from parent', 13
outside DB      '..\CHILD.EXE', 0
child_name DB   'child.exe', 0
object_name DB  'parent.obj', 0
parent_label   DB 'PARENT $'
refused_label  DB 'REFUSED$'
returned_label DB 'RETURNED$'
again_label    DB 'AGAIN$'
same_label     DB 'STACK SAME$'
moved_label    DB 'STACK MOVED$'
failed_label   DB 'FAILED$'
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
