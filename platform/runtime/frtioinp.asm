; FORTRAN run-time input/output: reading formatted fields, and the number parsers.
;
; A formatted input field is the next w characters of the record from its position,
; blanks beyond the record's end. For I, F, E, D and G the field is first made free of
; blanks: under BN they are dropped, under BZ those after the first non-blank character
; become zeros; a field with nothing left is zero. Then:
;   INTEGER: [sign] digits.
;   REAL: [sign] digits [. digits] [exponent], the exponent a letter E D or Q with an
;   optional sign, or a sign alone, then digits; "Inf" and "Infinity" too. With no
;   point in the field the last d digits are the fraction; with no exponent the scale
;   factor k divides the value by 10^k.
;   LOGICAL: optional blanks and point, then T or F; the rest of the field is ignored.
;   CHARACTER: Aw fills a shorter item from the field's right end, a longer one from the
;   left with blanks after.

                TITLE   FORTRAN run-time input fields
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  in_field, parse_integer, parse_real, parse_logical, store_integer
                PUBLIC  store_characters, implied_digits, scale_power

TYPE_INTEGER2   EQU     1
TYPE_INTEGER    EQU     2
TYPE_REAL       EQU     3
TYPE_DOUBLE     EQU     4
TYPE_LOGICAL    EQU     7
TYPE_CHARACTER  EQU     8
HAS_WIDTH       EQU     1
IN_DIGIT_ROOM   EQU     800
FIELD_ROOM      EQU     1024            ; a numeric field's characters, blanks dropped
RECORD_MAX      EQU     4096            ; frtiorec's record buffer
ERROR_MISMATCH  EQU     10
ERROR_NUMBER    EQU     11
ERROR_RANGE     EQU     13
ERROR_LOGICAL   EQU     14

CONST           SEGMENT
ten             DW      10
text_inf        DB      'INF'
text_infinity   DB      'INFINITY'
CONST           ENDS

_BSS            SEGMENT
field_chars     DB      FIELD_ROOM DUP (?)
implied_digits  DW      ?               ; d: digits after an implied point
scale_power     DW      ?               ; k
exponent_value  DW      ?
parse_end       DW      ?               ; just after the text
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   io_fail:NEAR, bin_store:NEAR
                EXTRN   rec_text:BYTE, rec_pos:WORD, rec_length:WORD
                EXTRN   value_at:DWORD, value_type:WORD, value_length:WORD
                EXTRN   fmt_letter:BYTE, fmt_has:BYTE, fmt_blank_zero:BYTE
                EXTRN   fmt_width:WORD, fmt_digits:WORD, fmt_scale:WORD
                EXTRN   in_digits:BYTE, in_count:WORD, in_point:WORD, in_sticky:BYTE
                EXTRN   in_negative:BYTE

; The value at value_at from the next field, by its descriptor.
in_field        PROC    NEAR
                mov     bx, value_type
                mov     al, fmt_letter
                cmp     al, 'A'
                je      read_a
                cmp     al, 'L'
                je      read_l
                cmp     al, 'I'
                je      read_i
                cmp     al, 'G'
                jne     read_real
                cmp     bx, TYPE_LOGICAL
                je      read_l
                cmp     bx, TYPE_CHARACTER
                je      read_g_character
                cmp     bx, TYPE_INTEGER
                jbe     read_i
read_real:
                cmp     bx, TYPE_REAL
                je      read_real_ok
                cmp     bx, TYPE_DOUBLE
                jne     field_mismatch
read_real_ok:
                call    numeric_field
                mov     ax, fmt_digits
                mov     implied_digits, ax
                mov     ax, fmt_scale
                mov     scale_power, ax
                call    parse_real
                les     di, value_at
                mov     ax, value_type
                jmp     bin_store
read_i:
                cmp     bx, TYPE_INTEGER
                ja      field_mismatch
                call    numeric_field
                call    parse_integer
                jmp     store_integer
read_l:
                cmp     bx, TYPE_LOGICAL
                jne     field_mismatch
                call    field_in_record
                call    parse_logical
                les     di, value_at
                mov     es:[di], ax
                mov     WORD PTR es:[di+2], 0
                ret
read_a:
                test    fmt_has, HAS_WIDTH
                jnz     read_g_character
                mov     ax, value_length
                mov     fmt_width, ax
read_g_character:
                cmp     bx, TYPE_CHARACTER
                jne     field_mismatch
                call    field_in_record
                ; A field longer than the item: its rightmost characters.
                mov     dx, cx
                mov     ax, value_length
                sub     dx, ax
                jbe     read_a_store
                add     si, dx
read_a_store:
                cmp     cx, ax
                jbe     read_a_copy
                mov     cx, ax
read_a_copy:
                jmp     store_characters
field_mismatch:
                mov     ax, ERROR_MISMATCH
                call    io_fail
in_field        ENDP

; The CX characters at DS:SI into the CHARACTER item at value_at, value_length long,
; padded with blanks.
store_characters PROC   NEAR
                les     di, value_at
                mov     dx, value_length
                cmp     cx, dx
                jbe     store_copy
                mov     cx, dx
store_copy:
                sub     dx, cx
                rep     movsb
                mov     cx, dx
                mov     al, ' '
                rep     stosb
                push    ds
                pop     es
                ret
store_characters ENDP

; DX:AX into the INTEGER or INTEGER*2 at value_at (type value_type).
store_integer   PROC    NEAR
                les     di, value_at
                cmp     value_type, TYPE_INTEGER2
                jne     store_integer4
                mov     bx, dx
                cwd
                cmp     dx, bx
                jne     store_out_of_range      ; more than INTEGER*2 holds
                mov     es:[di], ax
                ret
store_integer4:
                mov     es:[di], ax
                mov     es:[di+2], dx
                ret
store_out_of_range:
                mov     ax, ERROR_RANGE
                call    io_fail
store_integer   ENDP

; The next fmt_width characters of the record, read where they lie: SI, CX = their
; text (the part past the record's end made blanks, none past the buffer's end), the
; record's position moved past them. Changes AX, BX, DI, ES.
field_in_record PROC    NEAR
                push    ds
                pop     es
                mov     bx, rec_pos
                mov     cx, fmt_width
                add     rec_pos, cx
                mov     ax, RECORD_MAX
                sub     ax, bx
                jae     field_room_known
                xor     ax, ax                  ; the position is past the buffer
field_room_known:
                cmp     cx, ax
                jbe     field_sized
                mov     cx, ax
field_sized:
                lea     si, rec_text[bx]
                ; Blanks in place of what lies past the record's end.
                mov     di, bx
                cmp     di, rec_length
                jae     field_blanks_from
                mov     di, rec_length
field_blanks_from:
                mov     ax, bx
                add     ax, cx                  ; the field's end
                sub     ax, di
                jbe     field_done
                push    cx
                mov     cx, ax
                add     di, OFFSET DGROUP:rec_text
                mov     al, ' '
                rep     stosb
                pop     cx
field_done:
                ret
field_in_record ENDP

; The field without its blanks (BN), or with them as zeros after the first non-blank
; character (BZ), at most FIELD_ROOM characters of it: SI, CX = its text (in the record
; itself when no blank follows its first non-blank character).
numeric_field   PROC    NEAR
                call    field_in_record         ; ES = DS
                ; Its leading blanks go; with no blank after them, the rest is the text
                ; as it lies in the record.
                jcxz    numeric_blank
                mov     di, si
                mov     al, ' '
                repe    scasb
                je      numeric_blank
                dec     di
                inc     cx
                mov     si, di
                push    cx
                repne   scasb
                pop     cx
                je      numeric_copy
                ret
numeric_blank:
                xor     cx, cx
                ret
numeric_copy:
                cmp     cx, FIELD_ROOM
                jbe     numeric_sized
                mov     cx, FIELD_ROOM
numeric_sized:
                mov     di, OFFSET DGROUP:field_chars
                xor     dx, dx                  ; 1 after a non-blank character
                jcxz    numeric_done
numeric_next:
                lodsb
                cmp     al, ' '
                jne     numeric_keep
                or      dx, dx
                jz      numeric_skip
                cmp     fmt_blank_zero, 0
                je      numeric_skip
                mov     al, '0'
numeric_keep:
                mov     dx, 1
                stosb
numeric_skip:
                loop    numeric_next
numeric_done:
                mov     si, OFFSET DGROUP:field_chars
                mov     cx, di
                sub     cx, si
                ret
numeric_field   ENDP

; AX = 1 (T) or 0 (F) from the CX characters at SI: blanks, an optional point, then T or
; F in either case.
parse_logical   PROC    NEAR
logical_blank:
                jcxz    logical_bad
                lodsb
                dec     cx
                cmp     al, ' '
                je      logical_blank
                cmp     al, '.'
                jne     logical_letter
                jcxz    logical_bad
                lodsb
logical_letter:
                and     al, 0DFh
                mov     ah, 1
                cmp     al, 'T'
                je      logical_done
                mov     ah, 0
                cmp     al, 'F'
                je      logical_done
logical_bad:
                mov     ax, ERROR_LOGICAL
                call    io_fail
logical_done:
                mov     al, ah
                xor     ah, ah
                ret
parse_logical   ENDP

; DX:AX = the INTEGER written in the CX characters at SI (no blanks in them): an
; optional sign and digits; nothing at all is 0.
parse_integer   PROC    NEAR
                push    di
                mov     parse_end, si
                add     parse_end, cx
                xor     di, di                  ; 1: negative
                jcxz    integer_zero
                mov     al, [si]
                cmp     al, '+'
                je      integer_signed
                cmp     al, '-'
                jne     integer_digits
                inc     di
integer_signed:
                inc     si
                cmp     si, parse_end
                jae     integer_bad             ; a sign alone
integer_digits:
                xor     ax, ax
                xor     dx, dx
integer_next:
                cmp     si, parse_end
                jae     integer_end
                mov     bl, [si]
                inc     si
                sub     bl, '0'
                cmp     bl, 9
                ja      integer_bad
                ; DX:AX = DX:AX * 10 + digit, refused past 2^31 (2^31 itself only when
                ; negative).
                push    bx
                mov     bx, ax
                mov     ax, dx
                mul     ten
                or      dx, dx
                jnz     integer_range
                mov     cx, ax                  ; the high word times 10
                mov     ax, bx
                mul     ten
                add     dx, cx
                jc      integer_range
                pop     bx
                xor     bh, bh
                add     ax, bx
                adc     dx, 0
                jc      integer_range_popped
                cmp     dx, 8000h
                jb      integer_next
                ja      integer_range_popped
                or      ax, ax
                jnz     integer_range_popped
                or      di, di
                jz      integer_range_popped
                jmp     integer_next
integer_end:
                or      di, di
                jz      integer_done
                neg     dx
                neg     ax
                sbb     dx, 0
integer_done:
                pop     di
                ret
integer_zero:
                xor     ax, ax
                xor     dx, dx
                pop     di
                ret
integer_range:
                pop     bx
integer_range_popped:
                mov     ax, ERROR_RANGE
                call    io_fail
integer_bad:
                mov     ax, ERROR_NUMBER
                call    io_fail
parse_integer   ENDP

; The REAL written in the CX characters at SI (no blanks in them) into in_digits,
; in_count, in_point, in_sticky, in_negative; implied_digits and scale_power apply as for
; a formatted field (0 for list-directed input).
parse_real      PROC    NEAR
                push    di
                mov     parse_end, si
                add     parse_end, cx
                xor     ax, ax
                mov     in_count, ax
                mov     in_point, ax
                mov     in_sticky, al
                mov     in_negative, al
                mov     exponent_value, ax
                mov     di, OFFSET DGROUP:in_digits
                xor     dx, dx                  ; DL: 1 after the point, DH: 1 after a digit
                cmp     si, parse_end
                jb      real_sign
                jmp     real_done
real_sign:
                mov     al, [si]
                cmp     al, '+'
                je      real_signed
                cmp     al, '-'
                jne     real_mantissa
                mov     in_negative, 1
real_signed:
                inc     si
real_mantissa:
                cmp     si, parse_end
                jae     real_mantissa_end
                mov     al, [si]
                cmp     al, '.'
                jne     real_not_point
                or      dl, dl
                jnz     real_second_point
                mov     dl, 1
                inc     si
                jmp     real_mantissa
real_second_point:
                jmp     real_bad
real_not_point:
                sub     al, '0'
                cmp     al, 9
                ja      real_mantissa_end
                inc     si
                mov     dh, 1
                cmp     in_count, 0
                jne     real_significant
                or      al, al
                jnz     real_significant
                ; A leading zero: after the point it moves the point down.
                or      dl, dl
                jz      real_mantissa
                dec     in_point
                jmp     real_mantissa
real_significant:
                or      dl, dl
                jnz     real_after_point
                inc     in_point
real_after_point:
                cmp     in_count, IN_DIGIT_ROOM
                jb      real_keep
                or      al, al
                jz      real_mantissa
                mov     in_sticky, 1
                jmp     real_mantissa
real_keep:
                add     al, '0'
                mov     [di], al
                inc     di
                inc     in_count
                jmp     real_mantissa
real_mantissa_end:
                or      dh, dh
                jnz     real_has_digits
                or      dl, dl
                jnz     real_has_digits         ; "." alone is zero
                cmp     si, parse_end
                jae     real_has_digits         ; a sign alone is zero
                call    parse_special
                jnc     real_done
real_has_digits:
                or      dl, dl
                jnz     real_point_given
                mov     ax, implied_digits
                sub     in_point, ax
real_point_given:
                cmp     si, parse_end
                jae     real_no_exponent
                ; The exponent: E, D or Q and an optional sign, or a sign.
                mov     al, [si]
                and     al, 0DFh
                cmp     al, 'E'
                je      real_exponent_letter
                cmp     al, 'D'
                je      real_exponent_letter
                cmp     al, 'Q'
                je      real_exponent_letter
                mov     al, [si]
                cmp     al, '+'
                je      real_exponent_digits
                cmp     al, '-'
                je      real_exponent_digits
                jmp     real_bad
real_exponent_letter:
                inc     si
                cmp     si, parse_end
                jae     parse_real_real_bad
real_exponent_digits:
                mov     cx, parse_end
                sub     cx, si
                call    parse_exponent
                add     in_point, ax
                jmp     real_trim
real_no_exponent:
                mov     ax, scale_power
                sub     in_point, ax
real_trim:
                ; Trailing zeros say nothing.
                mov     bx, in_count
real_trim_next:
                or      bx, bx
                jz      real_trimmed
                cmp     in_digits[bx-1], '0'
                jne     real_trimmed
                dec     bx
                jmp     real_trim_next
real_trimmed:
                mov     in_count, bx
real_done:
                pop     di
                ret
real_bad:
                mov     ax, ERROR_NUMBER
                call    io_fail
parse_real_real_bad:
                jmp     real_bad
parse_real      ENDP

; AX = the exponent in the CX characters at SI: an optional sign and at least one digit;
; held to +-30000, far beyond any value's range.
parse_exponent  PROC    NEAR
                xor     bx, bx                  ; 1: negative
                mov     al, [si]
                cmp     al, '+'
                je      exponent_signed
                cmp     al, '-'
                jne     exponent_start
                inc     bx
exponent_signed:
                inc     si
                dec     cx
exponent_start:
                jcxz    exponent_bad
                xor     ax, ax
exponent_next:
                mov     dl, [si]
                inc     si
                sub     dl, '0'
                cmp     dl, 9
                ja      exponent_bad
                cmp     ax, 3000
                jae     exponent_held
                xor     dh, dh
                push    dx
                mul     ten
                pop     dx
                add     ax, dx
exponent_held:
                loop    exponent_next
                or      bx, bx
                jz      exponent_done
                neg     ax
exponent_done:
                ret
exponent_bad:
                mov     ax, ERROR_NUMBER
                call    io_fail
parse_exponent  ENDP

; "Inf" or "Infinity" (any case) from SI to parse_end: carry clear when it is one, and
; in_digits then holds a value beyond every range, so it is stored as an infinity.
parse_special   PROC    NEAR
                mov     cx, parse_end
                sub     cx, si
                mov     bx, OFFSET DGROUP:text_infinity
                cmp     cx, 8
                je      special_compare
                mov     bx, OFFSET DGROUP:text_inf
                cmp     cx, 3
                jne     special_no
special_compare:
                call    special_same
                jc      special_no
                mov     in_digits, '1'
                mov     in_count, 1
                mov     in_point, 30000
                clc
                ret
special_no:
                stc
                ret
parse_special   ENDP

; Carry clear when the CX characters at SI are those at BX, letters in any case.
special_same    PROC    NEAR
                push    si
                push    cx
                push    bx
same_next:
                mov     al, [si]
                and     al, 0DFh
                cmp     al, [bx]
                jne     same_no
                inc     si
                inc     bx
                loop    same_next
                pop     bx
                pop     cx
                pop     si
                clc
                ret
same_no:
                pop     bx
                pop     cx
                pop     si
                stc
                ret
special_same    ENDP

FRT_TEXT        ENDS
                END
