; Allocation, resize and free through INT 21h, one line per answer (see print_answer):
;   SHRINK   4Ah of its own block to 100h paragraphs
;   ALL      48h for FFFFh paragraphs: error 8 and the largest free block
;   LARGEST  48h for that size
;   NONE     48h for one paragraph more: error 8, largest 0
;   FREE     49h of it
;   ALLOC    48h for 10h paragraphs
;   GROW     4Ah of that block to 20h
;   OWN      4Ah of its own block to FFFFh: error 8 and the most it could have
;   FREE     49h of the grown block
;   TWICE    49h of it again: error 9
;   MOST     4Ah of its own block to FFFFh with all after it free: error 8, and the block
;            now holds all of that (BX); ALL 48h for FFFFh then finds nothing left
        .8086
        EXTRN   print_answer:NEAR, print_carry:NEAR
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
start:  mov     ax, DGROUP
        mov     ds, ax
        mov     bx, 100h
        mov     ah, 4Ah
        int     21h
        mov     dx, OFFSET DGROUP:shrink_label
        call    print_carry

        mov     bx, 0FFFFh
        mov     ah, 48h
        int     21h
        mov     dx, OFFSET DGROUP:all_label
        call    print_answer
        mov     ah, 48h
        int     21h
        mov     dx, OFFSET DGROUP:largest_label
        call    print_answer
        mov     block, ax
        mov     bx, 1
        mov     ah, 48h
        int     21h
        mov     dx, OFFSET DGROUP:none_label
        call    print_answer
        mov     es, block
        mov     ah, 49h
        int     21h
        mov     dx, OFFSET DGROUP:free_label
        call    print_carry

        mov     bx, 10h
        mov     ah, 48h
        int     21h
        mov     dx, OFFSET DGROUP:alloc_label
        call    print_answer
        mov     block, ax
        mov     es, ax
        mov     bx, 20h
        mov     ah, 4Ah
        int     21h
        mov     dx, OFFSET DGROUP:grow_label
        call    print_carry

        mov     ah, 62h
        int     21h
        mov     es, bx
        mov     bx, 0FFFFh
        mov     ah, 4Ah
        int     21h
        mov     dx, OFFSET DGROUP:own_label
        call    print_answer

        mov     es, block
        mov     ah, 49h
        int     21h
        mov     dx, OFFSET DGROUP:free_label
        call    print_carry
        mov     ah, 49h
        int     21h
        mov     dx, OFFSET DGROUP:twice_label
        call    print_answer

        mov     ah, 62h
        int     21h
        mov     es, bx
        mov     bx, 0FFFFh
        mov     ah, 4Ah
        int     21h
        mov     dx, OFFSET DGROUP:most_label
        call    print_answer
        mov     bx, 0FFFFh
        mov     ah, 48h
        int     21h
        mov     dx, OFFSET DGROUP:all_label
        call    print_answer
        mov     ax, 4C00h
        int     21h
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
block   DW      0
shrink_label  DB 'SHRINK$'
all_label     DB 'ALL$'
largest_label DB 'LARGEST$'
none_label    DB 'NONE$'
free_label    DB 'FREE$'
alloc_label   DB 'ALLOC$'
grow_label    DB 'GROW$'
own_label     DB 'OWN$'
twice_label   DB 'TWICE$'
most_label    DB 'MOST$'
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
