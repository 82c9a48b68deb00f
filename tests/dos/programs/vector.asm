; Interrupt vectors through INT 21h 25h and 35h, and a handler chained in front of DOS:
;   SET <SAME|DIFF>       35h gives back the handler that 25h set for vector 60h
;   INT60                 printed by that handler, reached by INT 60h
;   CHAINED <count>       INT 21h calls seen by the hook, taken before printing it
;   RESTORED <SAME|DIFF>  35h of vector 21h after the old one was put back
;   AFTER <count>         the hook sees nothing once it is out of the chain
        .8086
        EXTRN   print_string:NEAR, print_hex:NEAR, print_newline:NEAR
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
calls   DW      0
old21   DD      0

; Counts INT 21h calls and passes them on to the handler it replaced.
hook21  PROC    FAR
        inc     cs:calls
        jmp     DWORD PTR cs:old21
hook21  ENDP

handler60 PROC  FAR
        push    dx
        mov     dx, OFFSET DGROUP:int60_label
        call    print_string
        call    print_newline
        pop     dx
        iret
handler60 ENDP

; ZF set: print SAME, else DIFF.
show_same PROC  NEAR
        mov     dx, OFFSET DGROUP:same_label
        je      shown
        mov     dx, OFFSET DGROUP:diff_label
shown:  call    print_string
        call    print_newline
        ret
show_same ENDP

start:  mov     ax, DGROUP
        mov     ds, ax
        push    ds
        push    cs
        pop     ds
        mov     dx, OFFSET handler60
        mov     ax, 2560h
        int     21h
        pop     ds
        mov     ax, 3560h
        int     21h
        mov     dx, OFFSET DGROUP:set_label
        call    print_string
        mov     ax, es
        mov     cx, cs
        cmp     ax, cx
        jne     set_shown
        cmp     bx, OFFSET handler60
set_shown:
        call    show_same
        int     60h

        mov     ax, 3521h
        int     21h
        mov     WORD PTR cs:old21, bx
        mov     WORD PTR cs:old21[2], es
        push    ds
        push    cs
        pop     ds
        mov     dx, OFFSET hook21
        mov     ax, 2521h
        int     21h
        pop     ds
        mov     dx, OFFSET DGROUP:chained_label
        call    print_string
        mov     ax, cs:calls
        call    print_hex
        call    print_newline

        push    ds
        lds     dx, cs:old21
        mov     ax, 2521h
        int     21h
        pop     ds
        mov     ax, 3521h
        int     21h
        mov     dx, OFFSET DGROUP:restored_label
        call    print_string
        cmp     bx, WORD PTR cs:old21
        jne     restored_shown
        mov     ax, es
        cmp     ax, WORD PTR cs:old21[2]
restored_shown:
        call    show_same
        mov     dx, OFFSET DGROUP:after_label
        call    print_string
        mov     ax, cs:calls
        call    print_hex
        call    print_newline
        mov     ax, 4C00h
        int     21h
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
set_label      DB 'SET $'
int60_label    DB 'INT60$'
chained_label  DB 'CHAINED $'
restored_label DB 'RESTORED $'
after_label    DB 'AFTER $'
same_label     DB 'SAME$'
diff_label     DB 'DIFF$'
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
