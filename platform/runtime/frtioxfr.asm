; FORTRAN run-time input/output: the formatted transfer.
;
; Every element of the statement takes the next data edit descriptor of the format; a
; COMPLEX element takes two, its real part and then its imaginary part. The descriptor
; must suit the element's type: I for INTEGER, L for LOGICAL, A for CHARACTER, F E D for
; REAL and DOUBLE PRECISION, and G for any of them.

                TITLE   FORTRAN run-time formatted transfer
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  xfer_begin, xfer_item, xfer_end
                PUBLIC  value_at, value_type, value_length

STATEMENT_READ  EQU     1
TYPE_INTEGER2   EQU     1
TYPE_INTEGER    EQU     2
TYPE_REAL       EQU     3
TYPE_DOUBLE     EQU     4
TYPE_COMPLEX    EQU     5
TYPE_COMPLEX16  EQU     6
TYPE_LOGICAL    EQU     7
TYPE_CHARACTER  EQU     8
HAS_WIDTH       EQU     1
HAS_DIGITS      EQU     2
ERROR_MISMATCH  EQU     10

_BSS            SEGMENT
value_at        DD      ?               ; the value (an element, or a COMPLEX part)
value_type      DW      ?
value_length    DW      ?
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   io_fail:NEAR, rec_begin:NEAR, rec_read:NEAR, rec_emit:NEAR
                EXTRN   fmt_begin:NEAR, fmt_next_data:NEAR, fmt_finish:NEAR
                EXTRN   out_integer:NEAR, out_logical:NEAR, out_character:NEAR
                EXTRN   out_real:NEAR, in_field:NEAR
                EXTRN   io_statement:BYTE, io_blank_zero:BYTE
                EXTRN   io_item:DWORD, io_item_type:WORD, io_item_length:WORD
                EXTRN   fmt_letter:BYTE, fmt_has:BYTE, fmt_plus:BYTE
                EXTRN   fmt_width:WORD, fmt_digits:WORD
                EXTRN   edit_width:WORD, edit_digits:WORD, edit_plus:BYTE

xfer_begin      PROC    NEAR
                call    rec_begin
                mov     al, io_blank_zero
                call    fmt_begin
                cmp     io_statement, STATEMENT_READ
                jne     begin_done
                call    rec_read
begin_done:
                ret
xfer_begin      ENDP

; The element at io_item.
xfer_item       PROC    NEAR
                mov     ax, WORD PTR io_item
                mov     WORD PTR value_at, ax
                mov     ax, WORD PTR io_item+2
                mov     WORD PTR value_at+2, ax
                mov     ax, io_item_type
                mov     cx, io_item_length
                cmp     ax, TYPE_COMPLEX
                je      item_complex
                cmp     ax, TYPE_COMPLEX16
                je      item_complex
                mov     value_type, ax
                mov     value_length, cx
                jmp     xfer_value
item_complex:
                sub     ax, TYPE_COMPLEX - TYPE_REAL    ; each part a REAL or DOUBLE
                mov     value_type, ax
                shr     cx, 1
                mov     value_length, cx
                call    xfer_value
                mov     ax, value_length
                add     WORD PTR value_at, ax
                jmp     xfer_value
xfer_item       ENDP

; One value at value_at with its descriptor.
xfer_value      PROC    NEAR
                call    fmt_next_data
                mov     ax, fmt_width
                mov     edit_width, ax
                mov     al, fmt_plus
                mov     edit_plus, al
                cmp     io_statement, STATEMENT_READ
                jne     value_written
                jmp     in_field
value_written:
                mov     bx, value_type
                mov     al, fmt_letter
                cmp     al, 'I'
                je      write_i
                cmp     al, 'L'
                je      write_l
                cmp     al, 'A'
                je      write_a
                cmp     al, 'G'
                je      write_g
                ; F, E, D
write_real:
                cmp     bx, TYPE_REAL
                je      write_real_ok
                cmp     bx, TYPE_DOUBLE
                jne     mismatch
write_real_ok:
                jmp     out_real
write_g:
                cmp     bx, TYPE_LOGICAL
                je      write_l
                cmp     bx, TYPE_CHARACTER
                je      write_g_character
                cmp     bx, TYPE_INTEGER
                ja      write_real
                mov     edit_digits, 1
                jmp     write_integer
write_i:
                mov     edit_digits, 1
                test    fmt_has, HAS_DIGITS
                jz      write_integer
                mov     ax, fmt_digits
                mov     edit_digits, ax
write_integer:
                les     si, value_at
                mov     ax, es:[si]
                cmp     bx, TYPE_INTEGER2
                jne     write_integer4
                cwd
                jmp     out_integer
write_integer4:
                cmp     bx, TYPE_INTEGER
                jne     mismatch
                mov     dx, es:[si+2]
                jmp     out_integer
write_l:
                cmp     bx, TYPE_LOGICAL
                jne     mismatch
                les     si, value_at
                mov     ax, es:[si]
                or      ax, es:[si+2]
                jmp     out_logical
write_a:
                test    fmt_has, HAS_WIDTH
                jnz     write_g_character
                mov     ax, value_length
                mov     edit_width, ax
write_g_character:
                cmp     bx, TYPE_CHARACTER
                jne     mismatch
                les     si, value_at
                mov     cx, value_length
                jmp     out_character
mismatch:
                mov     ax, ERROR_MISMATCH
                call    io_fail
xfer_value      ENDP

xfer_end        PROC    NEAR
                call    fmt_finish
                cmp     io_statement, STATEMENT_READ
                je      end_done
                call    rec_emit
end_done:
                ret
xfer_end        ENDP

FRT_TEXT        ENDS
                END
