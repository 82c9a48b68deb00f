; FORTRAN run-time input/output: writing REAL and DOUBLE PRECISION values.
;
; Fw.d, Ew.d[Ee], Dw.d and Gw.d[Ee] with the scale factor kP and the sign modes, and the
; list-directed forms, all from the exact digits of frtiodec. Each field is built in
; field_text and then set right-justified in its width; a field that does not fit is
; written as asterisks, except that the optional zero before the decimal point goes
; first. A negative value shows its minus sign even where it rounds to zero. An infinity
; is written "Infinity", or "Inf" where that does not fit, with its sign; a NaN "NaN".
;
; List-directed (as gfortran): REAL with 9 significant digits in 16 columns, DOUBLE
; PRECISION with 17 in 25; a value from 0.1 up to 10^digits in the F form followed by
; blanks where an exponent would stand, others in 1PE form; COMPLEX as (re,im) with each
; part so written without its blanks (one more digit in the E form), right-justified in
; 35 or 53 columns.

                TITLE   FORTRAN run-time real output
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  out_real, list_real

TYPE_REAL       EQU     3
TYPE_DOUBLE     EQU     4
TYPE_COMPLEX    EQU     5
CLASS_ZERO      EQU     0
CLASS_INFINITE  EQU     2
CLASS_NAN       EQU     3
HAS_EXPONENT    EQU     4
FIELD_ROOM      EQU     1100
ERROR_FORMAT    EQU     2

CONST           SEGMENT
text_infinity   DB      'Infinity'
text_nan        DB      'NaN'
CONST           ENDS

_BSS            SEGMENT
r_width         DW      ?               ; w
r_digits        DW      ?               ; d
r_exponent      DW      ?               ; e; 0: not given
r_scale         DW      ?               ; k
r_letter        DB      ?               ; E or D
r_plus          DB      ?               ; 1: a plus sign for positive values
r_trailing      DW      ?               ; blanks after the field (G and list F forms)
r_type          DW      ?               ; 3 REAL, 4 DOUBLE PRECISION
field_zero_at   DW      ?               ; the optional leading zero; 0: none
field_end       DW      ?
field_full      DB      ?               ; 1: the text did not fit field_text
                DB      ?
field_text      DB      FIELD_ROOM DUP (?)
field_text_end  LABEL   BYTE
pair_text       DB      120 DUP (?)     ; a list-directed COMPLEX value
pair_end        DW      ?
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   io_fail:NEAR, rec_put_char:NEAR, rec_put_blanks:NEAR
                EXTRN   rec_put_text:NEAR, rec_put_fill:NEAR
                EXTRN   list_room:NEAR
                EXTRN   dec_from_value:NEAR, dec_round:NEAR, dec_undo:NEAR, dec_digit:NEAR
                EXTRN   dec_negative:BYTE, dec_class:BYTE, dec_count:WORD, dec_point:WORD
                EXTRN   dec_digits:BYTE
                EXTRN   value_at:DWORD, value_type:WORD
                EXTRN   io_item:DWORD, io_item_type:WORD
                EXTRN   fmt_letter:BYTE, fmt_has:BYTE, fmt_plus:BYTE
                EXTRN   fmt_width:WORD, fmt_digits:WORD, fmt_exponent:WORD, fmt_scale:WORD

; The value at value_at (REAL or DOUBLE PRECISION) with its F, E, D or G descriptor.
out_real        PROC    NEAR
                mov     ax, fmt_width
                mov     r_width, ax
                mov     ax, fmt_digits
                mov     r_digits, ax
                xor     ax, ax
                test    fmt_has, HAS_EXPONENT
                jz      out_no_exponent
                mov     ax, fmt_exponent
out_no_exponent:
                mov     r_exponent, ax
                mov     ax, fmt_scale
                mov     r_scale, ax
                mov     al, fmt_plus
                mov     r_plus, al
                mov     r_trailing, 0
                mov     ax, value_type
                mov     r_type, ax
                les     si, value_at
                call    dec_from_value
                mov     al, fmt_letter
                mov     r_letter, 'E'
                cmp     al, 'D'
                jne     out_letter
                mov     r_letter, al
out_letter:
                cmp     dec_class, CLASS_INFINITE
                jb      out_number
                call    field_special
                jmp     field_place
out_number:
                cmp     al, 'F'
                je      out_f
                cmp     al, 'G'
                je      out_g
                call    field_e
                jmp     field_place
out_f:
                call    field_f
                jmp     field_place
out_g:
                call    field_g
                jmp     field_place
out_real        ENDP

; Gw.d[Ee]: the F form where the value rounded to d digits lies from 0.1 up to 10^d (or
; is zero), in w - n columns with n = e + 2 (4 without e) blanks after; the E form
; otherwise.
field_g         PROC    NEAR
                mov     ax, 4
                mov     bx, r_exponent
                or      bx, bx
                jz      g_blanks
                lea     ax, [bx+2]
g_blanks:
                mov     cx, r_digits
                cmp     dec_class, CLASS_ZERO
                je      g_zero
                jcxz    g_exponent_form
                push    ax
                mov     ax, cx
                call    dec_round
                pop     ax
                mov     cx, r_digits
                mov     bx, dec_point
                or      bx, bx
                js      g_undo
                cmp     bx, cx
                jg      g_undo
                sub     cx, bx                  ; d - the digits before the point
                jmp     g_fixed
g_zero:
                jcxz    g_fixed
                dec     cx
g_fixed:
                ; F(w-n).(d') with no scale, then n blanks.
                mov     r_trailing, ax
                sub     r_width, ax
                jae     g_width_left
                add     ax, r_width             ; w < n: no room for the F form
                mov     r_trailing, ax
                mov     r_width, 0
g_width_left:
                mov     r_digits, cx
                mov     r_scale, 0
                jmp     field_f
g_undo:
                call    dec_undo
g_exponent_form:
                jmp     field_e
field_g         ENDP

; Fw.d with scale k: the value times 10^k, d digits after the point.
field_f         PROC    NEAR
                call    field_sign
                cmp     dec_class, CLASS_ZERO
                je      f_rounded
                mov     ax, dec_point
                add     ax, r_scale
                add     ax, r_digits
                call    dec_round
f_rounded:
                ; BX = the digits before the point (0 for a zero result).
                xor     bx, bx
                cmp     dec_count, 0
                je      f_integer
                mov     bx, dec_point
                add     bx, r_scale
f_integer:
                push    bx
                or      bx, bx
                jg      f_integer_digits
                mov     ax, field_end
                mov     field_zero_at, ax
                mov     al, '0'
                call    field_put
                jmp     f_point
f_integer_digits:
                mov     cx, bx
                xor     bx, bx
                call    field_digits
f_point:
                mov     al, '.'
                call    field_put
                pop     bx                      ; the first digit after the point
                mov     cx, r_digits
                jmp     field_digits
field_f         ENDP

; Ew.d[Ee] (Dw.d: D) with scale k: -d < k <= 0 gives 0. and d + k digits, 0 < k < d + 2
; gives k digits, the point and d - k + 1 digits. Carry set when the exponent does not
; fit.
field_e         PROC    NEAR
                mov     ax, r_scale
                mov     cx, r_digits
                or      ax, ax
                jg      e_scale_positive
                neg     ax
                cmp     ax, cx
                jb      e_scale_ok
e_scale_bad:
                mov     ax, ERROR_FORMAT
                call    io_fail
e_scale_positive:
                dec     ax
                cmp     ax, cx
                ja      e_scale_bad
e_scale_ok:
                call    field_sign
                ; AX = the significant digits.
                mov     ax, r_scale
                or      ax, ax
                jg      e_digits_positive
                add     ax, r_digits
                jmp     e_round
e_digits_positive:
                mov     ax, r_digits
                inc     ax
e_round:
                push    ax
                xor     dx, dx                  ; the exponent of a zero
                cmp     dec_class, CLASS_ZERO
                je      e_mantissa
                call    dec_round
                mov     dx, dec_point
                sub     dx, r_scale
e_mantissa:
                pop     cx                      ; the significant digits
                push    dx
                xor     bx, bx
                mov     ax, r_scale
                or      ax, ax
                jg      e_leading_digits
                ; 0. then -k zeros, then the digits.
                mov     ax, field_end
                mov     field_zero_at, ax
                mov     al, '0'
                call    field_put
                mov     al, '.'
                call    field_put
                mov     bx, r_scale             ; digits k .. -1 are the zeros
                mov     cx, r_digits            ; d digits after the point
                call    field_digits
                jmp     e_exponent
e_leading_digits:
                push    cx
                mov     cx, ax
                call    field_digits
                mov     al, '.'
                call    field_put
                pop     cx
                sub     cx, bx
                call    field_digits
e_exponent:
                pop     ax                      ; the exponent
                mov     dl, '+'
                or      ax, ax
                jns     e_exponent_sign
                mov     dl, '-'
                neg     ax
e_exponent_sign:
                mov     cx, r_exponent
                jcxz    e_exponent_free
                ; Ee: the letter, the sign and e digits.
                call    e_fits
                jc      e_overflow
                push    ax
                mov     al, r_letter
                call    field_put
                mov     al, dl
                call    field_put
                pop     ax
                jmp     field_number
e_exponent_free:
                mov     cx, 2
                cmp     ax, 99
                ja      e_three
                push    ax
                mov     al, r_letter
                call    field_put
                mov     al, dl
                call    field_put
                pop     ax
                jmp     field_number
e_three:
                mov     cx, 3
                cmp     ax, 999
                ja      e_overflow
                push    ax
                mov     al, dl
                call    field_put
                pop     ax
                jmp     field_number
e_overflow:
                mov     field_full, 1
                ret
field_e         ENDP

; Carry clear when AX has at most CX decimal digits. Keeps AX, CX, DX.
e_fits          PROC    NEAR
                push    ax
                push    cx
                push    dx
                mov     bx, 10
e_fits_next:
                xor     dx, dx
                div     bx
                or      ax, ax
                jz      e_fits_yes
                loop    e_fits_next
                stc
                jmp     e_fits_done
e_fits_yes:
                clc
e_fits_done:
                pop     dx
                pop     cx
                pop     ax
                ret
e_fits          ENDP

; AX in exactly CX decimal digits (it fits).
field_number    PROC    NEAR
                push    di
                cmp     cx, 5                   ; AX has 5 digits at most: zeros first
                jbe     number_short
                push    ax
                sub     cx, 5
                mov     al, '0'
number_zero:
                call    field_put
                loop    number_zero
                pop     ax
                mov     cx, 5
number_short:
                mov     di, cx
                mov     bx, 10
number_digit:
                xor     dx, dx
                div     bx
                add     dl, '0'
                push    dx
                loop    number_digit
                mov     cx, di
number_put:
                pop     ax
                call    field_put
                loop    number_put
                pop     di
                ret
field_number    ENDP

; An infinity or a NaN in r_width columns.
field_special   PROC    NEAR
                mov     field_zero_at, 0
                mov     field_full, 0
                mov     di, OFFSET DGROUP:field_text
                mov     field_end, di
                cmp     dec_class, CLASS_NAN
                jne     special_infinite
                mov     si, OFFSET DGROUP:text_nan
                mov     cx, 3
                jmp     special_copy
special_infinite:
                call    field_sign
                mov     cx, field_end
                sub     cx, OFFSET DGROUP:field_text    ; the sign's column, or none
                mov     ax, r_width
                sub     ax, cx
                mov     si, OFFSET DGROUP:text_infinity
                mov     cx, 8
                cmp     ax, 8
                jge     special_copy
                mov     cx, 3                   ; "Inf"
special_copy:
                lodsb
                call    field_put
                loop    special_copy
                ret
field_special   ENDP

; Starts the field with its sign: "-" for a negative value, "+" under SP.
field_sign      PROC    NEAR
                mov     field_zero_at, 0
                mov     field_full, 0
                mov     ax, OFFSET DGROUP:field_text
                mov     field_end, ax
                mov     al, '-'
                cmp     dec_negative, 0
                jne     sign_put
                cmp     r_plus, 0
                je      sign_done
                mov     al, '+'
sign_put:
                call    field_put
sign_done:
                ret
field_sign      ENDP

; Appends the CX digits (CX may be 0) from digit BX on, as dec_digit gives them, to the
; field; BX moves past them. Changes AX, CX.
field_digits    PROC    NEAR
                jcxz    digits_done
                push    di
                mov     di, field_end
digits_next:
                mov     al, '0'
                or      bx, bx
                js      digits_have
                cmp     bx, dec_count
                jae     digits_have
                mov     al, dec_digits[bx]
digits_have:
                cmp     di, OFFSET DGROUP:field_text_end
                jae     digits_full
                mov     [di], al
                inc     di
                inc     bx
                loop    digits_next
                jmp     digits_end
digits_full:
                mov     field_full, 1
                add     bx, cx
digits_end:
                mov     field_end, di
                pop     di
digits_done:
                ret
field_digits    ENDP

; Appends AL to the field. Keeps every register.
field_put       PROC    NEAR
                push    di
                mov     di, field_end
                cmp     di, OFFSET DGROUP:field_text_end
                jae     put_full
                mov     [di], al
                inc     di
                mov     field_end, di
                pop     di
                ret
put_full:
                mov     field_full, 1
                pop     di
                ret
field_put       ENDP

; Writes the field right-justified in r_width columns, then r_trailing blanks; a field
; that does not fit fills both with asterisks.
field_place     PROC    NEAR
                mov     cx, field_end
                sub     cx, OFFSET DGROUP:field_text
                cmp     field_full, 0
                jne     place_stars
                cmp     cx, r_width
                jbe     place_fits
                mov     bx, field_zero_at
                or      bx, bx
                jz      place_stars
                dec     cx
                cmp     cx, r_width
                ja      place_stars
                ; Without its optional zero it fits: the zero goes.
                push    cx
                push    ds
                pop     es
                mov     di, bx
                lea     si, [bx+1]
                mov     cx, field_end
                sub     cx, si
                rep     movsb
                dec     field_end
                pop     cx
place_fits:
                push    cx
                neg     cx
                add     cx, r_width
                call    rec_put_blanks
                pop     cx
                mov     si, OFFSET DGROUP:field_text
                call    rec_put_text
                jmp     place_trailing
place_stars:
                mov     cx, r_width
                add     cx, r_trailing
                mov     r_trailing, 0
                mov     al, '*'
                call    rec_put_fill
place_trailing:
                mov     cx, r_trailing
                jmp     rec_put_blanks
field_place     ENDP

; A list-directed REAL, DOUBLE PRECISION or COMPLEX value at io_item (type in BX).
list_real       PROC    NEAR
                mov     r_plus, 0
                mov     r_scale, 0
                mov     r_letter, 'E'
                cmp     bx, TYPE_COMPLEX
                jae     list_complex
                mov     r_type, bx
                call    list_width
                inc     cx                      ; its blank
                call    list_room
                mov     al, ' '
                call    rec_put_char
                les     si, io_item
                mov     ax, r_type
                call    dec_from_value
                call    list_part
                jmp     field_place
list_complex:
                sub     bx, TYPE_COMPLEX - TYPE_REAL
                mov     r_type, bx
                ; "(re,im)" in pair_text, right-justified in 2w + 3 columns.
                mov     di, OFFSET DGROUP:pair_text
                mov     al, '('
                call    pair_put
                les     si, io_item
                call    list_pair_part
                mov     al, ','
                call    pair_put
                les     si, io_item
                mov     ax, 4
                cmp     r_type, TYPE_REAL
                je      complex_second
                mov     ax, 8
complex_second:
                add     si, ax
                call    list_pair_part
                mov     al, ')'
                call    pair_put
                mov     pair_end, di
                call    list_width
                shl     cx, 1
                add     cx, 3
                push    cx
                inc     cx
                call    list_room
                mov     al, ' '
                call    rec_put_char
                pop     cx
                mov     ax, pair_end
                sub     ax, OFFSET DGROUP:pair_text
                sub     cx, ax
                jae     complex_blanks
                xor     cx, cx
complex_blanks:
                push    ax
                call    rec_put_blanks
                pop     cx
                mov     si, OFFSET DGROUP:pair_text
complex_put:
                lodsb
                call    rec_put_char
                loop    complex_put
                ret
list_real       ENDP

; CX = the list-directed width of r_type; r_exponent its exponent digits, AX its
; significant digits.
list_width      PROC    NEAR
                mov     cx, 16
                mov     r_exponent, 2
                mov     ax, 9
                cmp     r_type, TYPE_REAL
                je      width_done
                mov     cx, 25
                mov     r_exponent, 3
                mov     ax, 17
width_done:
                ret
list_width      ENDP

; The field of the value decomposed, in list-directed form; r_width and r_trailing set
; for field_place. AX (list_part_digits) = the digits of the E form less one.
list_part       PROC    NEAR
                call    list_width
                dec     ax
                mov     r_digits, ax            ; the E form: 1P, digits - 1 after the point
list_part_digits LABEL  NEAR
                mov     r_width, cx
                mov     r_trailing, 0
                cmp     dec_class, CLASS_INFINITE
                jb      part_number
                jmp     field_special
part_number:
                mov     r_scale, 1
                call    list_width              ; AX = the significant digits
                mov     dx, r_exponent
                add     dx, 2                   ; the blanks after an F form
                cmp     dec_class, CLASS_ZERO
                je      part_zero
                push    ax
                call    dec_round
                pop     ax
                mov     bx, dec_point
                or      bx, bx
                js      part_exponent_form
                cmp     bx, ax
                jg      part_exponent_form
                sub     ax, bx
                jmp     part_fixed
part_zero:
                dec     ax
part_fixed:
                mov     r_digits, ax
                mov     r_scale, 0
                mov     r_trailing, dx
                sub     r_width, dx
                jmp     field_f
part_exponent_form:
                call    dec_undo
                jmp     field_e
list_part       ENDP

; One part of a list-directed COMPLEX at ES:SI, without blanks, into pair_text at DI.
list_pair_part  PROC    NEAR
                push    di
                mov     ax, r_type
                call    dec_from_value
                call    list_width
                mov     r_digits, ax            ; the E form: one digit more
                call    list_part_digits
                pop     di
                mov     si, OFFSET DGROUP:field_text
                mov     cx, field_end
                sub     cx, si
pair_copy:
                lodsb
                call    pair_put
                loop    pair_copy
                ret
list_pair_part  ENDP

; AL into pair_text at DI, while there is room.
pair_put        PROC    NEAR
                cmp     di, OFFSET DGROUP:pair_text + 120
                jae     pair_full
                mov     [di], al
                inc     di
pair_full:
                ret
pair_put        ENDP

FRT_TEXT        ENDS
                END
