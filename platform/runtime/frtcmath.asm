; FORTRAN run-time: the complex elementary functions on the 8087.
;
; Every entry takes Z = X + iY with X in ST(1) and Y in ST, and leaves the result's real
; part in ST(1), its imaginary part in ST, the rest of the 8087's stack empty. The parts
; are worked out in extended precision through the real functions of frtmath (each
; called with the 8087's stack otherwise empty), with the caller's exception masks, 64-bit
; precision and rounding to nearest; the caller's control word is loaded back before the
; return, and the caller rounds each part to its type when it stores it. Signed zeros
; follow the formulas: CSQRT and CLOG take the sign of Y = 0 to choose the side of the
; cut along the negative real axis.

                TITLE   FORTRAN run-time complex elementary functions
                .8086
                .8087

FRT_TEXT        SEGMENT WORD PUBLIC 'CODE'
FRT_TEXT        ENDS
CONST           SEGMENT WORD PUBLIC 'CONST'
CONST           ENDS
_BSS            SEGMENT WORD PUBLIC 'BSS'
_BSS            ENDS
DGROUP          GROUP   CONST, _BSS

                ASSUME  CS:FRT_TEXT, DS:DGROUP
                PUBLIC  FRTCSQRT, FRTCEXP, FRTCLOG, FRTCSIN, FRTCCOS
                EXTRN   FRTEXP:FAR, FRTSIN:FAR, FRTCOS:FAR, FRTSINH:FAR, FRTCOSH:FAR
                EXTRN   FRTATN2:FAR
                EXTRN   math_flags:NEAR, math_sign:NEAR     ; the 8087's flags, ST's sign in CL

CONST           SEGMENT
half            DD      0.5
near_one        DD      0.25            ; |X*X + Y*Y - 1| below this: LOG through FYL2XP1
CONST           ENDS

_BSS            SEGMENT
caller_cw       DW      ?
work_cw         DW      ?
x_part          DT      ?
y_part          DT      ?
first           DT      ?
second          DT      ?
sin_x           DT      ?
cos_x           DT      ?
cosh_y          DT      ?
sinh_y          DT      ?
halves          DT      ?
x_hi            DT      ?
x_lo            DT      ?
y_hi            DT      ?
y_lo            DT      ?
_BSS            ENDS

FRT_TEXT        SEGMENT

; The working control word (the caller's masks, 64-bit precision, rounding to nearest,
; affine infinity); X and Y from the 8087's stack into x_part and y_part.
enter           PROC    NEAR
                fstcw   caller_cw
                mov     ax, caller_cw
                and     ax, 00FFh
                or      ax, 1300h
                mov     work_cw, ax
                fldcw   work_cw
                fstp    y_part
                fstp    x_part
                ret
enter           ENDP

; Every entry ends here with both parts on the 8087: the caller's control word back.
finish:         fldcw   caller_cw
                fwait
                retf

; ST = X*X + Y*Y: exact enough in extended precision for any two DOUBLE PRECISION parts,
; neither overflowing nor underflowing.
norm            PROC    NEAR
                fld     x_part
                fmul    st, st
                fld     y_part
                fmul    st, st
                faddp   st(1), st
                ret
norm            ENDP

; CEXP(Z) = e**X (cos Y + i sin Y)
FRTCEXP         PROC    FAR
                call    enter
                fld     x_part
                call    FRTEXP
                fstp    first                   ; e**X
                fld     y_part
                call    FRTCOS
                fld     first
                fmulp   st(1), st
                fstp    second                  ; the real part
                fld     y_part
                call    FRTSIN
                fld     first
                fmulp   st(1), st
                fld     second
                fxch
                jmp     finish
FRTCEXP         ENDP

; ST = v - h above ST(1) = h, where h is v with the low 32 bits of its 64-bit
; significand cleared: the products of two such halves are exact in extended precision.
split           PROC    NEAR
                fld     st(0)
                fstp    halves
                fwait
                mov     WORD PTR halves, 0
                mov     WORD PTR halves+2, 0
                fld     halves                  ; h, v
                fsub    st(1), st
                fxch                            ; v - h, h
                ret
split           ENDP

; ST = X*X + Y*Y - 1 where that is small: from the halves of X and Y, the large products
; first (Xh*Xh - 1 is exact there), so that only the sum's own rounding is left.
near_one_t      PROC    NEAR
                fld     x_part
                call    split
                fstp    x_lo
                fstp    x_hi
                fld     y_part
                call    split
                fstp    y_lo
                fstp    y_hi
                fld     x_hi
                fmul    st, st(0)
                fld1
                fsubp   st(1), st               ; Xh*Xh - 1
                fld     y_hi
                fmul    st, st(0)
                faddp   st(1), st
                fld     x_hi
                fld     x_lo
                fmulp   st(1), st
                fld     y_hi
                fld     y_lo
                fmulp   st(1), st
                faddp   st(1), st
                fadd    st, st(0)               ; 2 (Xh*Xl + Yh*Yl), ..
                faddp   st(1), st
                fld     x_lo
                fmul    st, st(0)
                fld     y_lo
                fmul    st, st(0)
                faddp   st(1), st
                faddp   st(1), st
                ret
near_one_t      ENDP

; CLOG(Z) = log |Z| + i ATAN2(Y, X), log |Z| as half the logarithm of X*X + Y*Y. Near
; |Z| = 1 that sum loses the digits of its difference from 1, so there the logarithm
; takes T = X*X + Y*Y - 1 through FYL2XP1: estimated as (A-1)(A+1) + B*B (A the larger
; magnitude, B the smaller), then where it is small worked out from the parts' halves.
FRTCLOG         PROC    FAR
                call    enter
                fld     x_part
                fabs
                fld     y_part
                fabs
                fcom    st(1)
                call    math_flags
                jbe     lg_ordered              ; |Y| <= |X| (or a NaN)
                fxch
lg_ordered:                                     ; B, A
                fmul    st, st                  ; B*B, A
                fld1
                fadd    st, st(2)               ; A+1, B*B, A
                fld1
                fsubr   st, st(3)               ; A-1, A+1, B*B, A
                fmulp   st(1), st
                faddp   st(1), st               ; T, A
                fstp    st(1)
                fld     st(0)
                fabs
                fcomp   near_one
                call    math_flags
                fldln2
                fmul    half                    ; ln(2)/2, T
                jae     lg_far
                fstp    st(1)
                call    near_one_t              ; T to the last bit, ln(2)/2
                fyl2xp1                         ; log(1 + T) / 2
                jmp     SHORT lg_angle
lg_far:
                fxch
                fstp    st(0)
                call    norm
                fyl2x                           ; log(X*X + Y*Y) / 2
lg_angle:
                fstp    first
                fld     y_part
                fld     x_part
                call    FRTATN2
                fld     first
                fxch
                jmp     finish
FRTCLOG         ENDP

; CSQRT(Z): with T = sqrt((|X| + |Z|) / 2), T + i Y/(2T) for X >= 0, and
; |Y|/(2T) + i T with Y's sign for X < 0; Z = 0 gives +0 + i Y.
FRTCSQRT        PROC    FAR
                call    enter
                call    norm
                fsqrt                           ; |Z|
                fld     x_part
                fabs
                faddp   st(1), st
                fmul    half
                fsqrt                           ; T
                ftst
                call    math_flags
                jne     sq_nonzero
                fstp    st(0)
                fldz
                fld     y_part
                jmp     finish
sq_nonzero:
                fld     st(0)
                fadd    st, st(0)               ; 2T, T
                fld     y_part
                fdivrp  st(1), st               ; Y/(2T), T
                fld     x_part
                call    math_sign
                fstp    st(0)
                test    cl, cl
                jz      sq_done                 ; X >= 0: T + i Y/(2T)
                fabs
                fxch                            ; T, |Y|/(2T)
                fld     y_part
                call    math_sign
                fstp    st(0)
                test    cl, cl
                jz      sq_done
                fchs                            ; T with Y's sign
sq_done:        jmp     finish
FRTCSQRT        ENDP

; sin X, cos X, cosh Y and sinh Y into memory, for the complex sine and cosine.
trig_parts      PROC    NEAR
                fld     x_part
                call    FRTSIN
                fstp    sin_x
                fld     x_part
                call    FRTCOS
                fstp    cos_x
                fld     y_part
                call    FRTCOSH
                fstp    cosh_y
                fld     y_part
                call    FRTSINH
                fstp    sinh_y
                ret
trig_parts      ENDP

; CSIN(Z) = sin X cosh Y + i cos X sinh Y
FRTCSIN         PROC    FAR
                call    enter
                call    trig_parts
                fld     sin_x
                fld     cosh_y
                fmulp   st(1), st
                fld     cos_x
                fld     sinh_y
                fmulp   st(1), st
                jmp     finish
FRTCSIN         ENDP

; CCOS(Z) = cos X cosh Y - i sin X sinh Y
FRTCCOS         PROC    FAR
                call    enter
                call    trig_parts
                fld     cos_x
                fld     cosh_y
                fmulp   st(1), st
                fld     sin_x
                fld     sinh_y
                fmulp   st(1), st
                fchs
                jmp     finish
FRTCCOS         ENDP

FRT_TEXT        ENDS
                END
