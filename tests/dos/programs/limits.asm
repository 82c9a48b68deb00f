; Handle limits and duplicates, one line per answer (see print_answer):
;   LAST     3Dh of DATA.TXT until it fails: the last handle given, 19 (13h)
;   FULL     the failure: error 4, the program's 20 handles are all in use
;   DUPFULL  45h with no handle free: error 4
;   SFT      after closing handles 0, 3 and 4: 3Dh twice more gives handles 0 and 3, and
;            the third fails with error 4, for the 20 system file table entries are used
;            (AUX, CON, PRN and 17 files)
;   DUP      45h of handle 1 (CON), once every file is closed: handle 0
;   CREATE   3Ch of OUT.TXT: handle 3; FORCE 46h makes handle 1 lead to it, and what is
;            written to handle 1 (by 40h and by 09h) goes into the file
;   RESTORE  46h of the saved handle 0 over handle 1: the console again
;   BADFORCE 46h to handle 20: error 6; DUPCLOSED 45h of closed handle 4: error 6
        .8086
        EXTRN   print_answer:NEAR, print_carry:NEAR, print_string:NEAR
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
start:  mov     ax, DGROUP
        mov     ds, ax
fill:   mov     ax, 3D00h
        mov     dx, OFFSET DGROUP:data_name
        int     21h
        jc      full
        mov     last, ax
        jmp     fill
full:   mov     bx, last
        xchg    ax, last
        mov     dx, OFFSET DGROUP:last_label
        clc
        call    print_answer
        mov     ax, last
        mov     dx, OFFSET DGROUP:full_label
        stc
        call    print_answer
        mov     ah, 45h
        mov     bx, 5
        int     21h
        mov     dx, OFFSET DGROUP:dupfull_label
        call    print_answer

        mov     bx, 0
        call    close
        mov     bx, 3
        call    close
        mov     bx, 4
        call    close
        mov     cx, 3
more:   mov     ax, 3D00h
        mov     dx, OFFSET DGROUP:data_name
        int     21h
        mov     dx, OFFSET DGROUP:sft_label
        call    print_answer
        loop    more

        mov     bx, 0
all:    call    close
        inc     bx
        cmp     bx, 1
        jne     next
        mov     bx, 3
next:   cmp     bx, 20
        jb      all
        mov     ah, 45h
        mov     bx, 1
        int     21h
        mov     saved, ax
        mov     dx, OFFSET DGROUP:dup_label
        call    print_answer

        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, OFFSET DGROUP:out_name
        int     21h
        mov     file, ax
        mov     dx, OFFSET DGROUP:create_label
        call    print_answer
        mov     ah, 46h
        mov     bx, file
        mov     cx, 1
        int     21h
        mov     ah, 40h
        mov     bx, 1
        mov     cx, into_length
        mov     dx, OFFSET DGROUP:into_text
        int     21h
        mov     dx, OFFSET DGROUP:dollar_text
        call    print_string
        mov     bx, file
        call    close
        mov     ah, 46h
        mov     bx, saved
        mov     cx, 1
        int     21h
        mov     dx, OFFSET DGROUP:restore_label
        call    print_carry

        mov     ah, 46h
        mov     bx, 1
        mov     cx, 20
        int     21h
        mov     dx, OFFSET DGROUP:badforce_label
        call    print_answer
        mov     ah, 45h
        mov     bx, 4
        int     21h
        mov     dx, OFFSET DGROUP:dupclosed_label
        call    print_answer
        mov     ax, 4C00h
        int     21h

; BX = handle: 3Eh, keeping BX and CX.
close   PROC NEAR
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     ax
        ret
close   ENDP
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
last    DW      0
saved   DW      0
file    DW      0
data_name  DB   'DATA.TXT', 0
out_name   DB   'OUT.TXT', 0
into_text  DB   'INTO THE FILE', 13, 10
into_length EQU $ - into_text
dollar_text DB  'AND BY 09H', 13, 10, '$'
last_label      DB 'LAST$'
full_label      DB 'FULL$'
dupfull_label   DB 'DUPFULL$'
sft_label       DB 'SFT$'
dup_label       DB 'DUP$'
create_label    DB 'CREATE$'
restore_label   DB 'RESTORE$'
badforce_label  DB 'BADFORCE$'
dupclosed_label DB 'DUPCLOSED$'
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
