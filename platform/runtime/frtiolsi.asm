; FORTRAN run-time input/output: list-directed READ.
;
; Values are separated by commas, blanks or the ends of records; two commas with only
; blanks between them give a null value, which leaves its item as it was, and so does a
; comma before the first value. r*c stands for r values c, r* for r null values. A slash
; ends the statement: the items left keep their values. Values: INTEGER and REAL as in
; formatted input (no blanks inside), COMPLEX as (re,im), LOGICAL as T or F with an
; optional point and anything after, CHARACTER between apostrophes or quotes (the
; delimiter doubled inside stands for itself; the value may go on into the next record)
; or, without them, up to the next separator. A statement's values all come from new
; records: what is left of the last one is not read again.

                TITLE   FORTRAN run-time list-directed input
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  list_read_begin, list_read_item

TYPE_INTEGER    EQU     2
TYPE_REAL       EQU     3
TYPE_DOUBLE     EQU     4
TYPE_COMPLEX    EQU     5
TYPE_COMPLEX16  EQU     6
TYPE_LOGICAL    EQU     7
TYPE_CHARACTER  EQU     8
TOKEN_ROOM      EQU     1024
VALUE_GIVEN     EQU     0               ; next_value's answers
VALUE_NULL      EQU     1
VALUE_END       EQU     2
ERROR_LIST      EQU     15

_BSS            SEGMENT
after_value     DB      ?               ; 1: a comma now only ends the value before it
slash_seen      DB      ?
repeat_null     DB      ?               ; the repeated value is null
token_quoted    DB      ?
repeat_left     DW      ?               ; repeats of the last value still to give
token_length    DW      ?
token           DB      TOKEN_ROOM DUP (?)
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   io_fail:NEAR, rec_read:NEAR, bin_store:NEAR
                EXTRN   parse_integer:NEAR, parse_real:NEAR, parse_logical:NEAR
                EXTRN   store_integer:NEAR, store_characters:NEAR
                EXTRN   rec_text:BYTE, rec_pos:WORD, rec_length:WORD
                EXTRN   io_item:DWORD, io_item_type:WORD, io_item_length:WORD
                EXTRN   value_at:DWORD, value_type:WORD, value_length:WORD
                EXTRN   implied_digits:WORD, scale_power:WORD

list_read_begin PROC    NEAR
                xor     ax, ax
                mov     after_value, al
                mov     slash_seen, al
                mov     repeat_left, ax
                jmp     rec_read
list_read_begin ENDP

; The element at io_item.
list_read_item  PROC    NEAR
                cmp     slash_seen, 0
                jne     item_done
                call    next_value
                cmp     al, VALUE_GIVEN
                jne     item_done
                mov     ax, WORD PTR io_item
                mov     WORD PTR value_at, ax
                mov     ax, WORD PTR io_item+2
                mov     WORD PTR value_at+2, ax
                mov     ax, io_item_length
                mov     value_length, ax
                mov     bx, io_item_type
                mov     value_type, bx
                mov     si, OFFSET DGROUP:token
                mov     cx, token_length
                cmp     bx, TYPE_CHARACTER
                jne     item_not_character
                jmp     store_characters
item_not_character:
                cmp     token_quoted, 0
                jne     item_bad
                cmp     bx, TYPE_LOGICAL
                jne     item_number
                call    parse_logical
                les     di, value_at
                mov     es:[di], ax
                mov     WORD PTR es:[di+2], 0
item_done:
                ret
item_number:
                mov     implied_digits, 0
                mov     scale_power, 0
                cmp     bx, TYPE_INTEGER
                ja      item_real
                call    parse_integer
                jmp     store_integer
item_real:
                cmp     bx, TYPE_DOUBLE
                ja      item_complex
                call    parse_real
                les     di, value_at
                mov     ax, value_type
                jmp     bin_store
item_complex:
                ; (re,im): each part a REAL or DOUBLE PRECISION.
                sub     bx, TYPE_COMPLEX - TYPE_REAL
                mov     value_type, bx
                cmp     cx, 5
                jb      item_bad
                cmp     BYTE PTR [si], '('
                jne     item_bad
                mov     bx, cx
                cmp     token[bx-1], ')'
                jne     item_bad
                inc     si
                sub     cx, 2
                mov     di, si                  ; the comma between the parts
                mov     dx, cx
complex_comma:
                cmp     BYTE PTR [di], ','
                je      complex_split
                inc     di
                dec     dx
                jnz     complex_comma
item_bad:
                mov     ax, ERROR_LIST
                call    io_fail
complex_split:
                push    di
                push    dx
                mov     cx, di
                sub     cx, si
                call    parse_real
                les     di, value_at
                mov     ax, value_type
                call    bin_store
                pop     cx
                pop     si
                inc     si
                dec     cx
                call    parse_real
                mov     ax, io_item_length
                shr     ax, 1
                les     di, value_at
                add     di, ax
                mov     ax, value_type
                jmp     bin_store
list_read_item  ENDP

; The next value: AL = VALUE_GIVEN (its text in token), VALUE_NULL or VALUE_END.
next_value      PROC    NEAR
                cmp     repeat_left, 0
                je      value_scan
                dec     repeat_left
                mov     al, VALUE_NULL
                cmp     repeat_null, 0
                jne     value_answer
                mov     al, VALUE_GIVEN
value_answer:
                ret
value_scan:
                call    skip_blanks
                mov     bx, rec_pos
                mov     al, rec_text[bx]
                cmp     al, ','
                jne     value_not_comma
                inc     rec_pos
                cmp     after_value, 0
                mov     after_value, 0
                jne     value_scan              ; the comma after a value
                mov     al, VALUE_NULL
                ret
value_not_comma:
                cmp     al, '/'
                jne     value_token
                inc     rec_pos
                mov     slash_seen, 1
                mov     al, VALUE_END
                ret
value_token:
                mov     after_value, 1
                call    read_token
                ret
next_value      ENDP

; Moves rec_pos past blanks and tabs, to following records where the record ends.
skip_blanks     PROC    NEAR
skip_next:
                mov     bx, rec_pos
                cmp     bx, rec_length
                jb      skip_look
                call    rec_read
                jmp     skip_next
skip_look:
                mov     al, rec_text[bx]
                cmp     al, ' '
                je      skip_over
                cmp     al, 09h
                jne     skip_done
skip_over:
                inc     rec_pos
                jmp     skip_next
skip_done:
                ret
skip_blanks     ENDP

; Reads a value at rec_pos into token; AL = VALUE_GIVEN or VALUE_NULL (r*). Sets
; repeat_left and repeat_null for r*c and r*.
read_token      PROC    NEAR
                push    di
                mov     token_length, 0
                mov     token_quoted, 0
                mov     repeat_left, 0
                mov     repeat_null, 0
                mov     di, OFFSET DGROUP:token
                xor     dx, dx                  ; 1: a character other than a digit
token_again:
                mov     bx, rec_pos
                cmp     bx, rec_length
                jae     token_null
                mov     al, rec_text[bx]
                cmp     al, "'"
                je      token_quoted_value
                cmp     al, '"'
                je      token_quoted_value
                cmp     al, '('
                jne     token_plain
                jmp     token_parenthesised
token_plain:
                call    is_separator
                je      token_end
                inc     rec_pos
                cmp     al, '*'
                jne     token_keep
                or      dx, dx
                jnz     token_keep
                cmp     di, OFFSET DGROUP:token
                je      token_keep
                ; r*: the repeat count; the value follows (or is null).
                call    token_repeat
                mov     di, OFFSET DGROUP:token
                jmp     token_again
token_keep:
                cmp     al, '0'
                jb      token_not_digit
                cmp     al, '9'
                jbe     token_put
token_not_digit:
                mov     dx, 1
token_put:
                call    token_store
                mov     bx, rec_pos
                cmp     bx, rec_length
                jae     token_end
                mov     al, rec_text[bx]
                jmp     token_plain
token_null:
                mov     repeat_null, 1
                mov     al, VALUE_NULL
                jmp     token_done
token_end:
                cmp     di, OFFSET DGROUP:token
                je      token_null              ; "r*" and a separator
token_given:
                sub     di, OFFSET DGROUP:token
                mov     token_length, di
                mov     al, VALUE_GIVEN
token_done:
                cmp     repeat_left, 0
                je      token_once
                dec     repeat_left             ; this one is the first
token_once:
                pop     di
                ret
token_quoted_value:
                mov     token_quoted, 1
                mov     ah, al                  ; the delimiter
                inc     rec_pos
quoted_next:
                mov     bx, rec_pos
                cmp     bx, rec_length
                jb      quoted_char
                push    ax
                call    rec_read                ; the value goes on in the next record
                pop     ax
                jmp     quoted_next
quoted_char:
                mov     al, rec_text[bx]
                inc     rec_pos
                cmp     al, ah
                jne     quoted_keep
                inc     bx
                cmp     bx, rec_length
                jae     token_given
                cmp     rec_text[bx], ah
                jne     token_given
                inc     rec_pos                 ; a doubled delimiter
quoted_keep:
                call    token_store
                jmp     quoted_next
token_parenthesised:
                ; (re,im), blanks and record ends inside left out.
                mov     bx, rec_pos
                cmp     bx, rec_length
                jb      paren_char
                call    rec_read
                jmp     token_parenthesised
paren_char:
                mov     al, rec_text[bx]
                inc     rec_pos
                cmp     al, ' '
                je      token_parenthesised
                call    token_store
                cmp     al, ')'
                jne     token_parenthesised
                jmp     token_given
read_token      ENDP

; ZF set when AL ends an unquoted value: blank, tab, comma or slash.
is_separator    PROC    NEAR
                cmp     al, ' '
                je      separator_done
                cmp     al, 09h
                je      separator_done
                cmp     al, ','
                je      separator_done
                cmp     al, '/'
separator_done:
                ret
is_separator    ENDP

; AL into token at DI while there is room.
token_store     PROC    NEAR
                cmp     di, OFFSET DGROUP:token + TOKEN_ROOM
                jae     store_full
                mov     [di], al
                inc     di
store_full:
                ret
token_store     ENDP

; The digits in token (up to DI) are a repeat count r >= 1: repeat_left = r.
token_repeat    PROC    NEAR
                push    si
                mov     si, OFFSET DGROUP:token
                mov     cx, di
                sub     cx, si
                call    parse_integer
                pop     si
                or      dx, dx
                jnz     repeat_bad
                or      ax, ax
                jz      repeat_bad
                cmp     ax, 7FFFh
                ja      repeat_bad
                mov     repeat_left, ax
                ret
repeat_bad:
                mov     ax, ERROR_LIST
                call    io_fail
token_repeat    ENDP

FRT_TEXT        ENDS
                END
