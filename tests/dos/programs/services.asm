; The small INT 21h services, one line per answer (see print_answer):
;   VERSION  30h: AX = 0005h (5.0)
;   FCBOPEN  0Fh, which this DOS does not offer: carry, AX = 1 (asked twice)
;   IOCTL0..2  44h 00h for handles 0 to 2: device information in DX, shown as BX
;   CLOSE    3Eh of handle 4, then of handle 4 again (error 6)
;   BADWRITE 40h to handle 7, which is not open (error 6)
;   and on the standard error handle: "TO STDERR"; through 06h: "06"
        .8086
        EXTRN   print_answer:NEAR, print_carry:NEAR
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
start:  mov     ax, DGROUP
        mov     ds, ax
        mov     ah, 30h
        int     21h
        xor     bx, bx
        mov     dx, OFFSET DGROUP:version_label
        call    print_answer

        mov     cx, 2
open:   mov     ax, 0F00h
        mov     bx, 0
        mov     dx, OFFSET DGROUP:version_label
        int     21h
        mov     dx, OFFSET DGROUP:open_label
        call    print_answer
        loop    open

        xor     bx, bx
ioctl:  mov     ax, 4400h
        push    bx
        int     21h
        mov     bx, dx
        mov     dx, OFFSET DGROUP:ioctl_label
        call    print_answer
        pop     bx
        inc     BYTE PTR ioctl_label[5]
        inc     bx
        cmp     bx, 3
        jb      ioctl

        mov     bx, 4
        mov     ah, 3Eh
        int     21h
        mov     dx, OFFSET DGROUP:close_label
        call    print_carry
        mov     ah, 3Eh
        int     21h
        mov     dx, OFFSET DGROUP:close_label
        call    print_answer

        mov     ah, 40h
        mov     bx, 7
        mov     cx, 1
        mov     dx, OFFSET DGROUP:close_label
        int     21h
        mov     dx, OFFSET DGROUP:badwrite_label
        call    print_answer

        mov     ah, 40h
        mov     bx, 2
        mov     cx, stderr_length
        mov     dx, OFFSET DGROUP:stderr_text
        int     21h
        mov     ah, 6
        mov     dl, '0'
        int     21h
        mov     dl, '6'
        int     21h
        mov     ax, 4C00h
        int     21h
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
version_label  DB 'VERSION$'
open_label     DB 'FCBOPEN$'
ioctl_label    DB 'IOCTL0$'
close_label    DB 'CLOSE$'
badwrite_label DB 'BADWRITE$'
stderr_text    DB 'TO STDERR', 13, 10
stderr_length  EQU $ - stderr_text
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
