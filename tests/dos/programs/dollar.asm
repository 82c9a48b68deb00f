; Asks INT 21h 09h, again and again, to print a string that has no dollar sign in the
; 64 KB of its segment (free memory, all zeros): each call scans the whole segment.
        .8086
_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT
start:  mov     ax, es
        add     ax, 1000h
        mov     ds, ax
        xor     dx, dx
again:  mov     ah, 9
        int     21h
        jmp     again
_TEXT   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
