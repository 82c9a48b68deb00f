; FORTRAN run-time input/output: list-directed WRITE.
;
; The layout is gfortran's: each value follows a blank (the first one's is the record's
; leading blank), except a CHARACTER value after another CHARACTER value, which follows
; it directly. INTEGER*2 takes 6 columns, INTEGER 11, LOGICAL 1, CHARACTER its length;
; REAL, DOUBLE PRECISION and COMPLEX take the forms of frtiolsr. A value that would
; pass the record's limit starts a new record.

                TITLE   FORTRAN run-time list-directed output
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  list_begin, list_item, list_end, list_room

STATEMENT_READ  EQU     1
TYPE_INTEGER2   EQU     1
TYPE_INTEGER    EQU     2
TYPE_REAL       EQU     3
TYPE_LOGICAL    EQU     7
TYPE_CHARACTER  EQU     8
ERROR_MISMATCH  EQU     10

_BSS            SEGMENT
list_previous   DW      ?               ; the type of the value before; 0 at a record's start
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   io_fail:NEAR, rec_begin:NEAR, rec_emit:NEAR, rec_new:NEAR
                EXTRN   rec_put_char:NEAR
                EXTRN   out_integer:NEAR, out_logical:NEAR, out_character:NEAR
                EXTRN   list_real:NEAR, list_read_begin:NEAR, list_read_item:NEAR
                EXTRN   io_statement:BYTE, io_item:DWORD, io_item_type:WORD
                EXTRN   io_item_length:WORD, rec_length:WORD, rec_limit:WORD
                EXTRN   edit_width:WORD, edit_digits:WORD, edit_plus:BYTE

list_begin      PROC    NEAR
                call    rec_begin
                cmp     io_statement, STATEMENT_READ
                jne     begin_write
                jmp     list_read_begin
begin_write:
                jmp     record_start
list_begin      ENDP

; A record with no value yet: the first value's blank is the record's leading blank, so
; a statement without items writes an empty record.
record_start    PROC    NEAR
                mov     list_previous, 0
                ret
record_start    ENDP

; The element at io_item.
list_item       PROC    NEAR
                cmp     io_statement, STATEMENT_READ
                jne     item_write
                jmp     list_read_item
item_write:
                mov     edit_plus, 0
                mov     edit_digits, 1
                les     si, io_item
                mov     bx, io_item_type
                cmp     bx, TYPE_CHARACTER
                jne     item_separated
                cmp     list_previous, TYPE_CHARACTER
                jne     item_separated
                mov     cx, io_item_length
                call    list_room
                jmp     item_character
item_separated:
                ; AX = the columns of the value, its blank included.
                mov     ax, 7
                cmp     bx, TYPE_INTEGER2
                je      item_sized
                mov     ax, 12
                cmp     bx, TYPE_INTEGER
                je      item_sized
                mov     ax, 2
                cmp     bx, TYPE_LOGICAL
                je      item_sized
                cmp     bx, TYPE_CHARACTER
                jne     item_real
                mov     ax, io_item_length
                inc     ax
item_sized:
                mov     cx, ax
                call    list_room
                mov     al, ' '
                call    rec_put_char
                mov     bx, io_item_type
                mov     list_previous, bx
                les     si, io_item
                cmp     bx, TYPE_CHARACTER
                je      item_character
                cmp     bx, TYPE_LOGICAL
                je      item_logical
                mov     edit_width, 11
                mov     ax, es:[si]
                cwd
                cmp     bx, TYPE_INTEGER
                jne     item_integer
                mov     dx, es:[si+2]
                jmp     item_integer
item_integer:
                cmp     bx, TYPE_INTEGER2
                jne     item_integer_put
                mov     edit_width, 6
item_integer_put:
                jmp     out_integer
item_logical:
                mov     edit_width, 1
                mov     ax, es:[si]
                or      ax, es:[si+2]
                jmp     out_logical
item_character:
                mov     list_previous, TYPE_CHARACTER
                mov     cx, io_item_length
                mov     edit_width, cx
                jmp     out_character
item_real:
                cmp     bx, TYPE_LOGICAL
                jb      item_real_kind
                mov     ax, ERROR_MISMATCH
                call    io_fail
item_real_kind:
                push    bx
                call    list_real
                pop     bx
                mov     list_previous, bx
                ret
list_item       ENDP

; CX = the columns a value needs. When they would pass the record's limit, the record
; is written and the next one started (unless the record holds no value yet).
; Keeps ES, SI.
list_room       PROC    NEAR
                mov     ax, rec_length
                add     ax, cx
                cmp     ax, rec_limit
                jbe     room_enough
                cmp     list_previous, 0
                je      room_enough
                push    es
                push    si
                call    rec_emit
                call    rec_new
                call    record_start
                mov     list_previous, 0
                pop     si
                pop     es
room_enough:
                ret
list_room       ENDP

list_end        PROC    NEAR
                cmp     io_statement, STATEMENT_READ
                je      end_done
                call    rec_emit
end_done:
                ret
list_end        ENDP

FRT_TEXT        ENDS
                END
