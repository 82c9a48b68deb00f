; FORTRAN run-time input/output: decimal digits to the nearest REAL or DOUBLE PRECISION.
;
; The digits read, D = d1 d2 ... dn, stand for V = D * 10^-k. With k <= 0, D * 10^-k is
; an integer; with k > 0, D * 2^s / 10^k is divided out by words, s chosen so that the
; quotient has at least two bits more than the mantissa, and any remainder on the way
; counts as "more bits below". The quotient's top bits are the mantissa, the next bit
; and those below it decide the rounding: to the nearest, ties to even, at the
; subnormal position where the value is that small. So the result is correctly rounded
; for every input. 800 digits are kept; any digit after them only says the value is a
; little more, which is all the rounding needs, since no halfway point between two
; DOUBLE PRECISION values has that many significant digits.

                TITLE   FORTRAN run-time decimal input conversion
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  bin_store, in_digits, in_count, in_point, in_sticky, in_negative

IN_DIGIT_ROOM   EQU     800
TYPE_REAL       EQU     3

CONST           SEGMENT
powers_of_10    DW      1, 10, 100, 1000
; Per type (REAL, DOUBLE PRECISION): mantissa bits, the lowest binary exponent of the
; mantissa's last bit, the exponent bias plus mantissa bits less 1, the largest biased
; exponent, the highest and lowest decimal point position that can leave a finite
; non-zero value.
real_shape      DW      24, -149, 150, 255, 39, -45
double_shape    DW      53, -1074, 1075, 2047, 309, -324
CONST           ENDS

_BSS            SEGMENT
in_negative     DB      ?
in_sticky       DB      ?               ; 1: non-zero digits after the kept ones
in_count        DW      ?               ; digits kept, the first one not 0; 0: zero
in_point        DW      ?               ; V = 0.d1d2... * 10^in_point
in_digits       DB      IN_DIGIT_ROOM DUP (?)
shape           DW      ?               ; real_shape or double_shape
mantissa_bits   DW      ?
low_exponent    DW      ?               ; of the mantissa's last bit
scale_twos      DW      ?               ; s
sticky          DB      ?
                DB      ?
result          DW      4 DUP (?)       ; the mantissa, then the value's bits
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   big_words:WORD, big_length:WORD, big_multiply:NEAR

; Stores the value of the digits at ES:DI as REAL (AX = 3) or DOUBLE PRECISION. A value
; too large is an infinity, one too small a zero, each with the sign read. Keeps SI, DI.
bin_store       PROC    NEAR
                push    si
                push    di
                push    es
                mov     bx, OFFSET DGROUP:real_shape
                cmp     ax, TYPE_REAL
                je      shape_known
                mov     bx, OFFSET DGROUP:double_shape
shape_known:
                mov     shape, bx
                mov     ax, [bx]
                mov     mantissa_bits, ax
                xor     ax, ax
                mov     result, ax
                mov     result+2, ax
                mov     result+4, ax
                mov     result+6, ax
                cmp     in_count, 0
                je      store_signed            ; zero
                mov     ax, in_point
                cmp     ax, [bx+8]
                jg      store_infinite
                cmp     ax, [bx+10]
                jl      store_signed            ; rounds to zero
                call    digits_to_big
                call    scale_to_quotient
                call    take_mantissa
                jmp     store_signed
store_infinite:
                mov     ax, [bx+6]
                call    set_exponent
store_signed:
                cmp     in_negative, 0
                je      store_bits
                call    set_sign
store_bits:
                pop     es
                pop     di
                mov     bx, shape
                mov     ax, result
                mov     es:[di], ax
                mov     ax, result+2
                mov     es:[di+2], ax
                cmp     bx, OFFSET DGROUP:real_shape
                je      store_done
                mov     ax, result+4
                mov     es:[di+4], ax
                mov     ax, result+6
                mov     es:[di+6], ax
store_done:
                pop     si
                ret
bin_store       ENDP

; result's exponent field = AX (its fraction bits left as they are).
set_exponent    PROC    NEAR
                cmp     shape, OFFSET DGROUP:real_shape
                jne     exponent_double
                mov     cl, 7
                shl     ax, cl
                and     result+2, 007Fh
                or      result+2, ax
                ret
exponent_double:
                mov     cl, 4
                shl     ax, cl
                and     result+6, 000Fh
                or      result+6, ax
                ret
set_exponent    ENDP

set_sign        PROC    NEAR
                cmp     shape, OFFSET DGROUP:real_shape
                jne     sign_double
                or      result+2, 8000h
                ret
sign_double:
                or      result+6, 8000h
                ret
set_sign        ENDP

; big_words = D, four digits at a time.
digits_to_big   PROC    NEAR
                mov     big_words, 0
                mov     big_length, 1
                mov     si, OFFSET DGROUP:in_digits
                mov     di, in_count            ; digits left
                ; The first group takes n mod 4 digits (4 when that is 0).
                mov     cx, di
                and     cx, 3
                jnz     group_start
                mov     cx, 4
group_start:
                sub     di, cx
                mov     bx, cx
                shl     bx, 1
                push    powers_of_10[bx-2]      ; 10^(digits - 1)
                xor     ax, ax
group_digit:
                mov     bx, 10
                mul     bx
                mov     bl, [si]
                inc     si
                sub     bl, '0'
                xor     bh, bh
                add     ax, bx
                loop    group_digit
                pop     bx
                push    ax
                mov     ax, 10
                mul     bx
                mov     bx, ax                  ; 10^digits
                pop     ax
                call    big_multiply_add
                mov     cx, 4
                or      di, di
                jnz     group_start
                ret
digits_to_big   ENDP

; big_words = big_words * BX + AX. Changes AX, BX, CX, DX.
big_multiply_add PROC   NEAR
                push    ax
                call    big_multiply
                pop     ax
                mov     bx, OFFSET DGROUP:big_words
                mov     cx, big_length
add_next:
                add     [bx], ax
                jnc     add_done
                mov     ax, 1
                add     bx, 2
                loop    add_next
                mov     [bx], ax                ; a new top word
                inc     big_length
add_done:
                ret
big_multiply_add ENDP

; big_words /= BX; DX = the remainder. The top word goes when it becomes 0.
big_divide      PROC    NEAR
                push    si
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
                mov     si, big_length
                shl     si, 1
                cmp     big_words[si-2], 0
                jne     divide_done
                cmp     big_length, 1
                je      divide_done
                dec     big_length
divide_done:
                pop     si
                ret
big_divide      ENDP

; big_words *= 2^CX.
big_shift_left  PROC    NEAR
shift_next:
                cmp     cx, 15
                jb      shift_last
                push    cx
                mov     bx, 8000h
                call    big_multiply
                pop     cx
                sub     cx, 15
                jmp     shift_next
shift_last:
                mov     bx, 1
                shl     bx, cl
                jmp     big_multiply
big_shift_left  ENDP

; AX = the bits of big_words (its highest set bit's position plus 1).
big_bits        PROC    NEAR
                mov     bx, big_length
                shl     bx, 1
                mov     dx, big_words[bx-2]
                mov     ax, big_length
                dec     ax
                mov     cl, 4
                shl     ax, cl
                or      dh, dh
                jz      bits_next
                add     ax, 8                   ; the high byte's bits at once
                mov     dl, dh
                xor     dh, dh
bits_next:
                or      dx, dx
                jz      bits_done
                inc     ax
                shr     dx, 1
                jmp     bits_next
bits_done:
                ret
big_bits        ENDP

; big_words = D * 10^-k (k <= 0) or D * 2^s / 10^k, with scale_twos = s and sticky.
scale_to_quotient PROC  NEAR
                mov     al, in_sticky
                mov     sticky, al
                mov     scale_twos, 0
                mov     cx, in_count
                sub     cx, in_point            ; k
                jg      scale_divide
                neg     cx
scale_tens:
                cmp     cx, 4
                jb      scale_tens_last
                push    cx
                mov     bx, 10000
                call    big_multiply
                pop     cx
                sub     cx, 4
                jmp     scale_tens
scale_tens_last:
                mov     bx, cx
                shl     bx, 1
                mov     bx, powers_of_10[bx]
                jmp     big_multiply
scale_divide:
                ; s = p + 3 - bits(D) + ceil(k * log2 10), at least 0.
                push    cx
                mov     ax, cx
                mov     bx, 3402                ; 1024 * log2 10, rounded up
                mul     bx
                add     ax, 1023
                adc     dx, 0
                mov     cl, 10
                shr     ax, cl
                mov     cl, 6
                shl     dx, cl
                or      ax, dx
                add     ax, mantissa_bits
                add     ax, 3
                push    ax
                call    big_bits
                mov     bx, ax
                pop     ax
                sub     ax, bx
                jns     scale_twos_known
                xor     ax, ax
scale_twos_known:
                mov     scale_twos, ax
                mov     cx, ax
                call    big_shift_left
                pop     cx
divide_tens:
                cmp     cx, 4
                jb      divide_tens_last
                push    cx
                mov     bx, 10000
                call    big_divide
                pop     cx
                or      dx, dx
                jz      divide_exact
                mov     sticky, 1
divide_exact:
                sub     cx, 4
                jmp     divide_tens
divide_tens_last:
                jcxz    divide_all
                mov     bx, cx
                shl     bx, 1
                mov     bx, powers_of_10[bx]
                call    big_divide
                or      dx, dx
                jz      divide_all
                mov     sticky, 1
divide_all:
                ret
scale_to_quotient ENDP

; The quotient q = big_words (the value is q * 2^-s, a little more when sticky) to the
; mantissa and exponent of the result.
take_mantissa   PROC    NEAR
                ; The last mantissa bit's exponent: bits(q) - p - s, not below the least.
                call    big_bits
                push    ax
                sub     ax, mantissa_bits
                sub     ax, scale_twos
                mov     bx, shape
                cmp     ax, [bx+2]
                jge     low_known
                mov     ax, [bx+2]
low_known:
                mov     low_exponent, ax
                add     ax, scale_twos          ; the bits of q below the mantissa
                pop     cx                      ; bits(q)
                jns     shift_known
                ; q has fewer bits than the mantissa: widen it.
                neg     ax
                add     cx, ax
                push    cx
                mov     cx, ax
                call    big_shift_left
                pop     cx
                xor     ax, ax
shift_known:
                ; Mantissa bits ax .. cx-1 (at most p of them; none is set above).
                push    ax
                call    big_shift_out
                pop     ax                      ; bits below the mantissa
                or      ax, ax
                jz      rounded
                ; Rounding: the first bit below, then any other bit below it.
                dec     ax
                mov     si, ax
                call    big_bit
                jnc     rounded
                cmp     sticky, 0
                jne     round_up
                call    big_any_below           ; any bit below SI
                jc      round_up
                test    result, 1
                jz      rounded
round_up:
                add     result, 1
                adc     result+2, 0
                adc     result+4, 0
                adc     result+6, 0
                ; 2^p: one bit more, so the mantissa halves and the exponent goes up.
                call    mantissa_top
                jnc     rounded
                shr     result+6, 1
                rcr     result+4, 1
                rcr     result+2, 1
                rcr     result, 1
                inc     low_exponent
rounded:
                ; Normal (the top bit set): biased exponent = low + bias + p - 1; its bit
                ; is replaced by the exponent field. Subnormal or zero: exponent 0.
                mov     ax, mantissa_bits
                dec     ax
                call    result_bit
                jnc     take_done
                mov     bx, shape
                mov     ax, low_exponent
                add     ax, [bx+4]
                cmp     ax, [bx+6]
                jl      take_normal
                mov     result, 0               ; too large: an infinity
                mov     result+2, 0
                mov     result+4, 0
                mov     result+6, 0
                mov     ax, [bx+6]
take_normal:
                jmp     set_exponent
take_done:
                ret
take_mantissa   ENDP

; result = big_words shifted right by AX bits, its low four words. Changes AX, BX, CX,
; DX, DI.
big_shift_out   PROC    NEAR
                mov     bx, ax
                mov     cl, 4
                shr     bx, cl
                shl     bx, 1                   ; the offset of the word of bit AX
                mov     cx, ax
                and     cx, 15                  ; the shift within a word
                mov     di, OFFSET DGROUP:result
out_next:
                ; DX:AX = the words at BX and above it, 0 beyond big_length.
                mov     dx, big_length
                shl     dx, 1
                push    dx
                xor     ax, ax
                cmp     bx, dx
                jae     out_low_known
                mov     ax, big_words[bx]
out_low_known:
                pop     dx
                sub     dx, 2
                cmp     bx, dx
                mov     dx, 0
                jae     out_pair_known
                mov     dx, big_words[bx+2]
out_pair_known:
                jcxz    out_store
                shr     ax, cl
                neg     cl
                add     cl, 16
                shl     dx, cl
                neg     cl
                add     cl, 16
                or      ax, dx
out_store:
                mov     [di], ax
                add     di, 2
                add     bx, 2
                cmp     di, OFFSET DGROUP:result + 8
                jb      out_next
                ret
big_shift_out   ENDP

; Carry = bit SI of big_words (0 beyond its words).
big_bit         PROC    NEAR
                push    ax
                push    bx
                push    cx
                mov     bx, si
                mov     cl, 4
                shr     bx, cl
                cmp     bx, big_length
                jae     bit_zero
                shl     bx, 1
                mov     ax, big_words[bx]
                mov     cx, si
                and     cl, 15
                shr     ax, cl
                shr     ax, 1
                jmp     bit_done
bit_zero:
                clc
bit_done:
                pop     cx
                pop     bx
                pop     ax
                ret
big_bit         ENDP

; Carry set when big_words has a set bit below bit SI.
big_any_below   PROC    NEAR
                mov     bx, si
                mov     cl, 4
                shr     bx, cl                  ; the word of bit SI
                shl     bx, 1
                mov     cx, si
                and     cl, 15
                mov     ax, 1
                shl     ax, cl
                dec     ax                      ; the bits below SI in its word
                and     ax, big_words[bx]
                jnz     below_set
below_words:
                or      bx, bx
                jz      below_none
                sub     bx, 2
                cmp     big_words[bx], 0
                jne     below_set
                jmp     below_words
below_set:
                stc
                ret
below_none:
                clc
                ret
big_any_below   ENDP

; Carry = bit AX of result.
result_bit      PROC    NEAR
                mov     bx, ax
                mov     cl, 4
                shr     bx, cl
                shl     bx, 1
                mov     cx, ax
                and     cl, 15
                mov     dx, result[bx]
                shr     dx, cl
                shr     dx, 1
                ret
result_bit      ENDP

; Carry set when the mantissa has reached 2^p.
mantissa_top    PROC    NEAR
                mov     ax, mantissa_bits
                jmp     result_bit
mantissa_top    ENDP

FRT_TEXT        ENDS
                END
