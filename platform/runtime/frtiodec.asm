; FORTRAN run-time input/output: the exact decimal digits of a REAL or DOUBLE PRECISION.
;
; A finite value is m * 2^e with an integer m. For e >= 0 it is the integer m * 2^e; for
; e < 0 it is m * 5^-e / 10^-e. Either way one big integer, built by multiplying by words,
; holds every decimal digit of the value, and dividing it by 10000 over and over gives
; them. Rounding then works on the digit string, so every field is correctly rounded
; (ties to even) whatever its width: the digits are those of the exact binary value.
;
; The whole expansion of a value with a fraction (m * 5^-e has hundreds of digits for
; 1.0E-30) is long to build and to divide, and a field shows a few of its digits. So a
; value with e < 0 first gets only its leading digits, from the top: its integer part,
; then its binary fraction times 10000 for every four digits more; while the fraction
; is not zero, dec_sticky is set. dec_round takes digits from the fraction until it has
; one more than it keeps (a sticky rest beyond a 5 rounds up).
;
; The result: dec_digits[0 .. dec_count-1] as ASCII digits and dec_point, such that the
; value is 0.d1d2d3... * 10^dec_point; dec_count = 0 for zero. Without dec_sticky the
; digits are all of the value's, with no trailing zero; with it, more non-zero digits
; follow them. dec_round leaves no sticky rest.

                TITLE   FORTRAN run-time decimal digits of real values
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  dec_from_value, dec_round, dec_undo, dec_digit
                PUBLIC  dec_negative, dec_class, dec_count, dec_point, dec_digits
                PUBLIC  big_words, big_length, big_multiply, big_set

TYPE_REAL       EQU     3
CLASS_ZERO      EQU     0               ; dec_class values
CLASS_FINITE    EQU     1
CLASS_INFINITE  EQU     2
CLASS_NAN       EQU     3
BIG_ROOM        EQU     260             ; words: m * 5^1074 needs 160, input 240
DIGIT_ROOM      EQU     800             ; the digits of m * 5^1074 are fewer than 770
FRACTION_ROOM   EQU     70              ; words: a fraction of up to 1074 bits, and m

CONST           SEGMENT
; Powers of 5 that fit a word: 5^0 .. 5^6.
powers_of_5     DW      1, 5, 25, 125, 625, 3125, 15625
CONST           ENDS

_BSS            SEGMENT
dec_negative    DB      ?               ; 1: the sign bit is set
dec_class       DB      ?
dec_count       DW      ?
dec_point       DW      ?               ; signed
undo_count      DW      ?               ; dec_round's changes, for dec_undo
undo_point      DW      ?
undo_at         DW      ?               ; the digit changed (an offset), 0: none
undo_char       DB      ?
undo_sticky     DB      ?
dec_sticky      DB      ?               ; 1: non-zero digits follow dec_digits
                DB      ?
fraction_low    DW      ?               ; the fraction's lowest word not zero (an offset)
fraction_top    DW      ?               ; just above its highest word
fraction_words  DW      FRACTION_ROOM DUP (?)
fraction_end    LABEL   WORD
mantissa        DW      4 DUP (?)       ; m, low word first
binary_exponent DW      ?               ; e
big_length      DW      ?               ; words of big_words in use
big_words       DW      BIG_ROOM DUP (?)
dec_digits      DB      DIGIT_ROOM DUP (?)
dec_digits_end  LABEL   BYTE
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP

; The value at ES:SI, a REAL (AX = 3) or a DOUBLE PRECISION: its sign, its class and,
; when finite and not zero, its digits. Keeps SI, DI.
dec_from_value  PROC    NEAR
                push    si
                push    di
                xor     bx, bx
                mov     mantissa+4, bx
                mov     mantissa+6, bx
                mov     dec_count, bx
                mov     dec_point, bx
                mov     undo_at, bx
                mov     dec_sticky, bl
                cmp     ax, TYPE_REAL
                jne     from_double
                ; REAL: sign, 8 exponent bits, 23 fraction bits.
                mov     ax, es:[si]
                mov     dx, es:[si+2]
                mov     mantissa, ax
                mov     bx, dx
                and     bx, 007Fh
                mov     mantissa+2, bx
                mov     bx, dx
                shl     bx, 1
                mov     dec_negative, 0
                adc     dec_negative, 0
                xchg    bl, bh
                xor     bh, bh                  ; BX = the exponent bits
                cmp     bx, 0FFh
                jne     from_real_finite
                jmp     from_special
from_real_finite:
                mov     cx, -149
                or      bx, bx
                jz      from_subnormal
                or      mantissa+2, 0080h
                add     cx, bx
                dec     cx
from_subnormal:
                mov     binary_exponent, cx
                jmp     from_digits
from_double:
                ; DOUBLE PRECISION: sign, 11 exponent bits, 52 fraction bits.
                mov     ax, es:[si]
                mov     mantissa, ax
                mov     ax, es:[si+2]
                mov     mantissa+2, ax
                mov     ax, es:[si+4]
                mov     mantissa+4, ax
                mov     dx, es:[si+6]
                mov     bx, dx
                and     bx, 000Fh
                mov     mantissa+6, bx
                mov     bx, dx
                shl     bx, 1
                mov     dec_negative, 0
                adc     dec_negative, 0
                mov     cl, 5
                shr     bx, cl                  ; BX = the exponent bits
                cmp     bx, 07FFh
                je      from_special
                mov     cx, -1074
                or      bx, bx
                jz      from_double_subnormal
                or      mantissa+6, 0010h
                add     cx, bx
                dec     cx
from_double_subnormal:
                mov     binary_exponent, cx
from_digits:
                mov     ax, mantissa
                or      ax, mantissa+2
                or      ax, mantissa+4
                or      ax, mantissa+6
                jnz     from_finite
                mov     dec_class, CLASS_ZERO
                jmp     from_done
from_finite:
                mov     dec_class, CLASS_FINITE
                call    strip_twos
                cmp     binary_exponent, 0
                jge     from_whole
                call    first_digits
                jmp     from_done
from_whole:
                call    exact_digits
                jmp     from_done
from_special:
                mov     ax, mantissa
                or      ax, mantissa+2
                or      ax, mantissa+4
                or      ax, mantissa+6
                mov     dec_class, CLASS_INFINITE
                jz      from_done
                mov     dec_class, CLASS_NAN
from_done:
                pop     di
                pop     si
                ret
dec_from_value  ENDP

; m odd, e raised to match: the same value, with the smallest big integer.
strip_twos      PROC    NEAR
                test    mantissa, 1
                jnz     stripped
                shr     mantissa+6, 1
                rcr     mantissa+4, 1
                rcr     mantissa+2, 1
                rcr     mantissa, 1
                inc     binary_exponent
                jmp     strip_twos
stripped:
                ret
strip_twos      ENDP

; All the digits of mantissa * 2^binary_exponent (m odd, not zero) into dec_digits,
; dec_count and dec_point; no sticky rest.
exact_digits    PROC    NEAR
                mov     dec_sticky, 0
                mov     si, OFFSET DGROUP:mantissa
                mov     cx, 4
                call    big_set
                mov     cx, binary_exponent
                or      cx, cx
                js      times_fives
times_twos:
                cmp     cx, 15
                jb      twos_last
                push    cx
                mov     bx, 8000h
                call    big_multiply
                pop     cx
                sub     cx, 15
                jmp     times_twos
twos_last:
                mov     bx, 1
                shl     bx, cl
                call    big_multiply
                xor     bx, bx                  ; no digit after the point
                jmp     to_decimal
times_fives:
                neg     cx
                push    cx
fives_next:
                cmp     cx, 6
                jb      fives_last
                push    cx
                mov     bx, 15625
                call    big_multiply
                pop     cx
                sub     cx, 6
                jmp     fives_next
fives_last:
                mov     bx, cx
                shl     bx, 1
                mov     bx, powers_of_5[bx]
                call    big_multiply
                pop     bx                      ; digits after the point
to_decimal:
                push    bx
                call    big_to_digits
                pop     bx
                mov     ax, dec_count
                sub     ax, bx
                mov     dec_point, ax
                jmp     strip_zeros
exact_digits    ENDP

; The first digits of m * 2^e, e < 0 (m odd, not zero), as the header says: with
; k = -e and W = the words of k bits, X = m * 2^(16W - k) holds the integer part in its
; words from W on and the fraction in its W words below.
first_digits    PROC    NEAR
                push    si
                push    di
                push    ds
                pop     es
                mov     cx, binary_exponent
                neg     cx                      ; k
                mov     ax, cx
                add     ax, 15
                shr     ax, 1
                shr     ax, 1
                shr     ax, 1
                shr     ax, 1                   ; W
                cmp     ax, FRACTION_ROOM - 5
                jbe     first_fits
                pop     di
                pop     si
                jmp     exact_digits            ; beyond DOUBLE PRECISION's range
first_fits:
                push    ax
                ; fraction_words = 0, then m from word 0, shifted left 16W - k bits.
                mov     dx, ax
                mov     di, OFFSET DGROUP:fraction_words
                mov     cx, ax
                add     cx, 5
                xor     ax, ax
                rep     stosw
                mov     si, OFFSET DGROUP:mantissa
                mov     di, OFFSET DGROUP:fraction_words
                mov     cx, 4
                rep     movsw
                mov     cl, 4
                shl     dx, cl
                add     dx, binary_exponent     ; 16W - k, 0 .. 15
                mov     cx, dx
                jcxz    first_shifted
                ; The five words shifted left by CL, each taking the top bits of the one
                ; below it.
                mov     bx, 8
first_shift:
                mov     ax, fraction_words[bx]
                shl     ax, cl
                mov     dx, fraction_words[bx-2]
                neg     cl
                add     cl, 16
                shr     dx, cl
                neg     cl
                add     cl, 16
                or      ax, dx
                mov     fraction_words[bx], ax
                sub     bx, 2
                jnz     first_shift
                shl     fraction_words, cl
first_shifted:
                pop     ax                      ; W
                mov     bx, ax
                shl     bx, 1
                add     bx, OFFSET DGROUP:fraction_words   ; the integer part's first word
                push    bx
                ; The integer part's digits, when it has any.
                mov     dec_count, 0
                mov     dec_point, 0
                mov     cx, 5
                sub     cx, ax
                jbe     first_no_integer
                mov     si, bx
                push    cx
                xor     ax, ax
first_integer_test:
                or      ax, [si]
                add     si, 2
                loop    first_integer_test
                pop     cx
                or      ax, ax
                jz      first_no_integer
                mov     si, bx
                call    big_set
                call    big_to_digits
                mov     ax, dec_count
                mov     dec_point, ax
first_no_integer:
                pop     bx
                mov     fraction_top, bx        ; the fraction is the words below it
                mov     fraction_low, OFFSET DGROUP:fraction_words
                pop     di
                pop     si
                mov     dec_sticky, 1
                xor     ax, ax                  ; a first digit at least
                jmp     more_digits
first_digits    ENDP

; While the sticky fraction is not zero, four digits more from it until dec_count > AX;
; then dec_sticky says whether any of it is left (none: the digits are all there, and
; their trailing zeros go). Keeps AX, DX, SI, DI.
more_digits     PROC    NEAR
                push    si
                push    di
                push    dx
                push    ax
                mov     bx, fraction_top
                mov     di, OFFSET DGROUP:dec_digits
                add     di, dec_count
more_next_group:
                call    fraction_trim           ; ZF: nothing left
                jnz     more_fraction_left
                jmp     more_exact
more_fraction_left:
                mov     ax, di
                sub     ax, OFFSET DGROUP:dec_digits
                pop     cx
                push    cx
                cmp     ax, cx
                jle     more_group
                jmp     more_sticky
more_group:
                ; Fraction times 10000: the word carried out is the next four digits.
                mov     si, fraction_low
                mov     cx, bx
                sub     cx, si
                shr     cx, 1
                mov     bx, 10000
                call    words_multiply
                mov     bx, fraction_top
                cmp     di, OFFSET DGROUP:dec_digits
                jne     more_four
                ; No digit yet: a group of zeros only moves the point.
                or      ax, ax
                jnz     more_four
                sub     dec_point, 4
                jmp     more_next_group
more_four:
                add     di, 4
                call    four_digits
                add     di, 4
                mov     ax, di
                sub     ax, OFFSET DGROUP:dec_digits
                cmp     ax, 4
                jne     more_next_group
                ; The first group of digits: its leading zeros go, and move the point.
                mov     si, OFFSET DGROUP:dec_digits
more_lead:
                cmp     BYTE PTR [si], '0'
                jne     more_lead_done
                inc     si
                dec     dec_point
                jmp     more_lead
more_lead_done:
                mov     cx, di
                sub     cx, si
                mov     di, OFFSET DGROUP:dec_digits
                push    ds
                pop     es
                rep     movsb
                jmp     more_next_group
more_exact:
                mov     dec_sticky, 0
more_sticky:
                sub     di, OFFSET DGROUP:dec_digits
                mov     dec_count, di
                pop     ax
                pop     dx
                pop     di
                pop     si
                cmp     dec_sticky, 0
                jne     more_done
                jmp     strip_zeros
more_done:
                ret
more_digits     ENDP

; fraction_low moved past the fraction's low zero words, below BX; ZF set when the
; fraction is zero.
fraction_trim   PROC    NEAR
                mov     si, fraction_low
trim_next:
                cmp     si, bx
                jae     trim_zero
                cmp     WORD PTR [si], 0
                jne     trim_found
                add     si, 2
                jmp     trim_next
trim_found:
                mov     fraction_low, si        ; ZF clear from the compare
                ret
trim_zero:
                mov     fraction_low, si
                xor     ax, ax                  ; ZF set
                ret
fraction_trim   ENDP

; dec_count less its trailing zeros.
strip_zeros     PROC    NEAR
                mov     bx, dec_count
strip_next:
                or      bx, bx
                jz      strip_done
                cmp     dec_digits[bx-1], '0'
                jne     strip_done
                dec     bx
                jmp     strip_next
strip_done:
                mov     dec_count, bx
                ret
strip_zeros     ENDP

; big_words = the CX words at DS:SI, high zero words left out.
big_set         PROC    NEAR
                push    di
                push    ds
                pop     es
                mov     di, OFFSET DGROUP:big_words
                mov     dx, cx
                rep     movsw
set_trim:
                mov     bx, dx
                shl     bx, 1
                cmp     dx, 1
                jbe     set_done
                cmp     big_words[bx-2], 0
                jne     set_done
                dec     dx
                jmp     set_trim
set_done:
                mov     big_length, dx
                pop     di
                ret
big_set         ENDP

; big_words *= BX. Changes AX, BX, CX, DX.
big_multiply    PROC    NEAR
                push    si
                mov     si, OFFSET DGROUP:big_words
                mov     cx, big_length
                call    words_multiply
                or      ax, ax
                jz      multiply_done
                mov     [si], ax
                inc     big_length
multiply_done:
                pop     si
                ret
big_multiply    ENDP

; The CX words at SI (CX > 0, low word first) times BX; AX = the word carried out, SI
; just past them. Changes CX, DX.
words_multiply  PROC    NEAR
                push    di
                xor     di, di                  ; the carry word
words_next:
                mov     ax, [si]
                mul     bx
                add     ax, di
                adc     dx, 0
                mov     [si], ax
                mov     di, dx
                add     si, 2
                loop    words_next
                mov     ax, di
                pop     di
                ret
words_multiply  ENDP

; The four digits of AX (below 10000) just before DI, DI moved back to the first of
; them. Changes AX, CX, DX.
four_digits     PROC    NEAR
                push    si
                mov     cx, 4
                mov     si, 10
four_next:
                xor     dx, dx
                div     si
                add     dl, '0'
                dec     di
                mov     [di], dl
                loop    four_next
                pop     si
                ret
four_digits     ENDP

; The decimal digits of big_words (not zero, consumed) into dec_digits, dec_count.
big_to_digits   PROC    NEAR
                push    si
                push    di
                mov     di, OFFSET DGROUP:dec_digits_end
                mov     bx, 10000
groups_next:
                ; big_words /= 10000, high word first; DX = the remainder.
                mov     cx, big_length
                mov     si, cx
                shl     si, 1
                add     si, OFFSET DGROUP:big_words - 2
                xor     dx, dx
divide_next:
                mov     ax, [si]
                div     bx
                mov     [si], ax
                sub     si, 2
                loop    divide_next
                mov     ax, dx
                call    four_digits
                mov     si, big_length
                shl     si, 1
                cmp     big_words[si-2], 0
                jne     groups_next
                dec     big_length
                jnz     groups_next
                ; The leading zeros of the first group go; the rest moves to the front.
skip_zeros:
                cmp     BYTE PTR [di], '0'
                jne     move_front
                inc     di
                jmp     skip_zeros
move_front:
                mov     si, di
                mov     cx, OFFSET DGROUP:dec_digits_end
                sub     cx, si
                mov     dec_count, cx
                push    ds
                pop     es
                mov     di, OFFSET DGROUP:dec_digits
                rep     movsb
                pop     di
                pop     si
                ret
big_to_digits   ENDP

; Rounds the digits to AX significant digits (AX may be 0 or negative), to the nearest,
; ties to even. A carry out of the first digit makes "1" and raises dec_point. A value
; that rounds to zero has dec_count 0. dec_undo takes the change back. Keeps DX, SI, DI.
dec_round       PROC    NEAR
                cmp     dec_sticky, 0
                je      round_digits_known
                cmp     ax, dec_count
                jl      round_digits_known
                call    more_digits             ; the prefix is too short: more of it
round_digits_known:
                mov     bx, dec_count
                mov     undo_count, bx
                mov     cx, dec_point
                mov     undo_point, cx
                mov     undo_at, 0
                mov     cl, dec_sticky
                mov     undo_sticky, cl
                mov     dec_sticky, 0           ; the digits left are the value rounded
                cmp     ax, bx
                jge     round_done              ; exact already
                or      ax, ax
                js      round_to_zero
                mov     bx, ax
                mov     dec_count, ax           ; the digits kept
                mov     al, dec_digits[bx]      ; the first digit dropped
                cmp     al, '5'
                jb      round_down
                ja      round_up
                cmp     undo_sticky, 0
                jne     round_up                ; more than half: digits follow the 5
                mov     cx, undo_count
                dec     cx
                cmp     bx, cx
                jb      round_up                ; more digits after the 5
                or      bx, bx
                jz      round_down              ; 0.5 units: to the even 0
                test    dec_digits[bx-1], 1     ; ASCII digits: odd codes are odd
                jz      round_down
round_up:
                ; The last digit kept goes up; nines before it become zeros (dropped).
                or      bx, bx
                jz      round_new_digit
                dec     bx
                cmp     dec_digits[bx], '9'
                jne     round_increment
                mov     dec_count, bx
                jmp     round_up
round_increment:
                lea     ax, dec_digits[bx]
                mov     undo_at, ax
                mov     al, dec_digits[bx]
                mov     undo_char, al
                inc     dec_digits[bx]
                ret
round_new_digit:
                mov     ax, OFFSET DGROUP:dec_digits
                mov     undo_at, ax
                mov     al, dec_digits
                mov     undo_char, al
                mov     dec_digits, '1'
                mov     dec_count, 1
                inc     dec_point
                ret
round_down:
                jmp     strip_zeros
round_to_zero:
                mov     dec_count, 0
round_done:
                ret
dec_round       ENDP

; Undoes the last dec_round.
dec_undo        PROC    NEAR
                mov     al, undo_sticky
                mov     dec_sticky, al
                mov     ax, undo_count
                mov     dec_count, ax
                mov     ax, undo_point
                mov     dec_point, ax
                mov     bx, undo_at
                or      bx, bx
                jz      undo_done
                mov     al, undo_char
                mov     [bx], al
                mov     undo_at, 0
undo_done:
                ret
dec_undo        ENDP

; AL = digit BX (from 0) of the digits, '0' beyond them or before them (BX < 0).
dec_digit       PROC    NEAR
                mov     al, '0'
                or      bx, bx
                js      digit_done
                cmp     bx, dec_count
                jae     digit_done
                mov     al, dec_digits[bx]
digit_done:
                ret
dec_digit       ENDP

FRT_TEXT        ENDS
                END
