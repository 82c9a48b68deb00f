; FORTRAN run-time: the elementary functions on the 8087.
;
; Every entry takes its argument in ST (ATAN2 and the power: the first argument in
; ST(1), the second in ST) and leaves its result in ST, the rest of the 8087's stack
; empty; it uses at most four more registers. Inside, the work runs at 64-bit precision,
; rounding to nearest, affine infinity, with the caller's exception masks; the caller's
; control word is loaded back before the return, and the caller rounds the result to
; its type when it stores it. Arguments outside a function's domain give the 8087's
; invalid operation (a NaN where it is masked): LOG of a negative number, SQRT's and
; ASIN's of beyond 1, SIN of an infinity.

                TITLE   FORTRAN run-time elementary functions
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
                PUBLIC  FRTEXP, FRTLOG, FRTLOG10, FRTPOW
                PUBLIC  FRTSIN, FRTCOS, FRTTAN, FRTATAN, FRTATN2, FRTASIN, FRTACOS
                PUBLIC  FRTSINH, FRTCOSH, FRTTANH
                PUBLIC  math_flags, math_sign       ; for frtcmath

CONST           SEGMENT
half            DD      0.5
quarter         DD      0.25
clamp           DD      20000.0         ; beyond any exponent of the extended format
large           DD      30.0            ; from here e**-u is lost beside e**u
saturated       DD      23.0            ; from here TANH is 1 to the last bit
; pi/4 in three pieces, the first two of 32 bits each: q * P1 and q * P2 are exact for
; q < 2**32, so |X| - q * pi/4 keeps its precision however close X is to a multiple.
pi4_1           DQ      0.7853981633670628
pi4_2           DQ      3.038550253151983e-11
pi4_3           DQ      1.0111331243979753e-21
four_over_pi    DQ      1.2732395447351628
exact_limit     DD      2147483648.0
CONST           ENDS

_BSS            SEGMENT
caller_cw       DW      ?
work_cw         DW      ?
status          DW      ?
chop_cw         DW      ?
quotient        DD      ?
_BSS            ENDS

FRT_TEXT        SEGMENT

; The working control word: the caller's exception masks, 64-bit precision, rounding
; to nearest, affine infinity.
enter           PROC    NEAR
                fstcw   caller_cw
                mov     ax, caller_cw
                and     ax, 00FFh
                or      ax, 1300h
                mov     work_cw, ax
                fldcw   work_cw
                ret
enter           ENDP

; Every entry ends here: the caller's control word back, far return.
finish:         fldcw   caller_cw
                fwait
                retf

; The 8087's condition codes in the flags: C0 to CF, C2 to PF, C3 to ZF.
math_flags      PROC    NEAR
                fstsw   status
                fwait
                mov     ax, status
                sahf
                ret
math_flags      ENDP

; ST = 2 ** ST for any ST: t = n + f with n = round(t), |f| <= 0.5; F2XM1 gives 2**|f|
; (a negative f through the reciprocal), FSCALE adds n. |t| beyond 20000 is clamped,
; which overflows or underflows as the true value does.
exp2            PROC    NEAR
                fld     st(0)
                fabs
                fcomp   clamp
                call    math_flags
                jbe     e2_in_range             ; (a NaN goes on as it is)
                ftst
                call    math_flags
                fstp    st(0)
                fld     clamp
                jae     e2_in_range
                fchs
e2_in_range:
                fld     st(0)
                frndint                         ; n, t
                fsub    st(1), st               ; n, f
                fxch                            ; f, n
                ftst
                call    math_flags
                jb      e2_negative
                f2xm1
                fld1
                faddp   st(1), st               ; 2**f, n
                jmp     SHORT e2_scale
e2_negative:
                fchs
                f2xm1
                fld1
                faddp   st(1), st               ; 2**-f, n
                fld1
                fdivrp  st(1), st               ; 2**f, n
e2_scale:
                fscale
                fstp    st(1)
                ret
exp2            ENDP

; ST = e**ST - 1 for ST >= 0, without the loss of subtracting 1 near 0.
expm1           PROC    NEAR
                fldl2e
                fmulp   st(1), st               ; t = u * log2(e)
                fcom    half
                call    math_flags
                ja      em_large
                f2xm1
                ret
em_large:
                call    exp2
                fld1
                fsubp   st(1), st
                ret
expm1           ENDP

; CL = 1 when ST's sign bit is set (also for -0 and a negative NaN), else 0.
math_sign       PROC    NEAR
                fxam
                fstsw   status
                fwait
                mov     cl, BYTE PTR status+1
                shr     cl, 1
                and     cl, 1                   ; C1
                ret
math_sign       ENDP

; EXP(X)
FRTEXP          PROC    FAR
                call    enter
                fldl2e
                fmulp   st(1), st
                call    exp2
                jmp     finish
FRTEXP          ENDP

; LOG(X) = ln 2 * log2 X
FRTLOG          PROC    FAR
                call    enter
                fldln2
                fxch
                fyl2x
                jmp     finish
FRTLOG          ENDP

; LOG10(X) = log10 2 * log2 X
FRTLOG10        PROC    FAR
                call    enter
                fldlg2
                fxch
                fyl2x
                jmp     finish
FRTLOG10        ENDP

; X ** Y with X in ST(1), Y in ST: 2 ** (Y * log2 X).
FRTPOW          PROC    FAR
                call    enter
                fxch                            ; X, Y
                fyl2x                           ; Y * log2 X
                call    exp2
                jmp     finish
FRTPOW          ENDP

; ATAN2(Y, X): Y in ST(1), X in ST. FPATAN takes 0 <= ST(1) < ST, so the smaller of
; |Y| and |X| goes over the larger and the quadrant is put back from the signs.
atan2           PROC    NEAR
                call    math_sign
                mov     ch, cl                  ; X's sign
                fxch
                call    math_sign                 ; CL: Y's sign
                fabs
                fxch
                fabs                            ; |X|, |Y|
                fcom    st(1)
                call    math_flags
                jp      at_smaller              ; a NaN: FPATAN passes it on
                ja      at_smaller              ; |Y| < |X|
                je      at_equal
                fxch                            ; |Y|, |X|
                fpatan                          ; atan(|X| / |Y|)
                fldpi
                fmul    half
                fsubrp  st(1), st               ; pi/2 - that
                jmp     SHORT at_quadrant
at_equal:
                ftst
                call    math_flags
                fcompp
                fldz
                je      at_quadrant             ; both zero
                fstp    st(0)
                fldpi
                fmul    quarter
                jmp     SHORT at_quadrant
at_smaller:
                fpatan                          ; atan(|Y| / |X|)
at_quadrant:
                test    ch, ch
                jz      at_right
                fldpi
                fsubrp  st(1), st               ; pi - r for X < 0 (and -0)
at_right:
                test    cl, cl
                jz      at_done
                fchs
at_done:
                ret
atan2           ENDP

FRTATN2         PROC    FAR
                call    enter
                call    atan2
                jmp     finish
FRTATN2         ENDP

FRTATAN         PROC    FAR
                call    enter
                fld1
                call    atan2
                jmp     finish
FRTATAN         ENDP

; ST = sqrt((1 - X)(1 + X)) above X: the cosine of ASIN(X).
complement      PROC    NEAR
                fld1
                fsub    st, st(1)               ; 1-X, X
                fld1
                fadd    st, st(2)               ; 1+X, 1-X, X
                fmulp   st(1), st
                fsqrt                           ; S, X
                ret
complement      ENDP

FRTASIN         PROC    FAR
                call    enter
                call    complement
                call    atan2                   ; atan2(X, S)
                jmp     finish
FRTASIN         ENDP

FRTACOS         PROC    FAR
                call    enter
                call    complement
                fxch
                call    atan2                   ; atan2(S, X)
                jmp     finish
FRTACOS         ENDP

; The reduction of SIN, COS and TAN: |X| = q * pi/4 + r, 0 <= r < pi/4, and y = r for
; even q, pi/4 - r for odd q, so that FPTAN works on 0 <= y <= pi/4. Below 2**31 q comes
; from |X| * 4/pi and r from pi/4 in three pieces; above, from FPREM (its quotient's low
; bits in C0 C3 C1) with the 8087's pi. Leaves ST = |cos A|, ST(1) = |sin A| for A =
; |X|; BL bit 0 set when sin X < 0, BH bit 0 when cos X < 0.
reduce          PROC    NEAR
                call    math_sign
                mov     dl, cl                  ; X's sign
                fabs
                fcom    exact_limit
                call    math_flags
                jb      rd_pieces
                fldpi
                fmul    quarter                 ; pi/4, |X|
                fxch
rd_again:
                fprem
                fstsw   status
                fwait
                test    BYTE PTR status+1, 4    ; C2: not yet complete
                jnz     rd_again
                mov     ah, BYTE PTR status+1
                xor     bx, bx                  ; q = C0 * 4 + C3 * 2 + C1
                test    ah, 1
                jz      rd_q1
                or      bl, 4
rd_q1:          test    ah, 40h
                jz      rd_q0
                or      bl, 2
rd_q0:          test    ah, 2
                jz      rd_q
                or      bl, 1
rd_q:
                test    bl, 1
                jz      rd_even
                fsubr   st, st(1)               ; pi/4 - r
rd_even:
                fstp    st(1)                   ; y
                jmp     rd_tangent
rd_pieces:
                ; q = |X| * 4/pi toward zero; m = q, or q + 1 when q is odd; z = |X| - m * pi/4,
                ; the subtraction of the first piece exact. y = |z|; when the estimate of q was
                ; one off, the sign of z says so.
                mov     ax, work_cw
                or      ax, 0C00h
                mov     chop_cw, ax
                fld     st(0)
                fmul    four_over_pi
                fldcw   chop_cw
                frndint                         ; q, |X|
                fldcw   work_cw
                fist    quotient
                fwait
                test    BYTE PTR quotient, 1
                jz      rd_m
                fld1
                faddp   st(1), st               ; m = q + 1
rd_m:
                fld     st(0)
                fmul    pi4_1
                fsubp   st(2), st
                fld     st(0)
                fmul    pi4_2
                fsubp   st(2), st
                fld     st(0)
                fmul    pi4_3
                fsubp   st(2), st               ; m, z
                fstp    st(0)
                ftst
                call    math_flags
                mov     bx, WORD PTR quotient
                jp      rd_absolute             ; a NaN
                je      rd_absolute
                jb      rd_z_negative
                test    bl, 1                   ; z > 0 with q odd: one octant on
                jz      rd_absolute
                inc     bx
                jmp     SHORT rd_absolute
rd_z_negative:
                test    bl, 1                   ; z < 0 with q even: one octant back
                jnz     rd_absolute
                dec     bx
rd_absolute:
                and     bx, 7
                fabs                            ; y
rd_tangent:
                fptan                           ; X', Y' with Y'/X' = tan y
                fld     st(1)
                fmul    st, st
                fld     st(1)
                fmul    st, st
                faddp   st(1), st
                fsqrt                           ; h, X', Y'
                fdiv    st(1), st
                fdivp   st(2), st               ; cos y, sin y
                ; Octants 1, 2, 5 and 6 exchange sine and cosine.
                mov     al, bl
                inc     al
                test    al, 2
                jz      rd_signs
                fxch
rd_signs:
                mov     al, bl                  ; sin negative: q >= 4, or X < 0
                shr     al, 1
                shr     al, 1
                xor     al, dl
                and     al, 1
                mov     ah, bl                  ; cos negative: q from 2 to 5
                add     ah, 2
                shr     ah, 1
                shr     ah, 1
                and     ah, 1
                mov     bl, al
                mov     bh, ah
                ret
reduce          ENDP

FRTSIN          PROC    FAR
                call    enter
                call    reduce
                fstp    st(0)
                test    bl, bl
                jz      sn_done
                fchs
sn_done:        jmp     finish
FRTSIN          ENDP

FRTCOS          PROC    FAR
                call    enter
                call    reduce
                fstp    st(1)
                test    bh, bh
                jz      cs_done
                fchs
cs_done:        jmp     finish
FRTCOS          ENDP

FRTTAN          PROC    FAR
                call    enter
                call    reduce
                fdivp   st(1), st               ; |sin| / |cos|
                xor     bl, bh
                jz      tn_done
                fchs
tn_done:        jmp     finish
FRTTAN          ENDP

; SINH: (E + E / (E + 1)) / 2 with E = e**|X| - 1, or e**|X| / 2 from |X| = 30 on.
FRTSINH         PROC    FAR
                call    enter
                call    math_sign
                fabs
                fcom    large
                call    math_flags
                jae     sh_large
                call    expm1                   ; E
                fld     st(0)
                fld1
                faddp   st(1), st               ; E+1, E
                fdivr   st, st(1)               ; E/(E+1), E
                faddp   st(1), st
                fmul    half
                jmp     SHORT sh_sign
sh_large:
                fldl2e
                fmulp   st(1), st
                fld1
                fsubp   st(1), st               ; log2(e**u / 2)
                call    exp2
sh_sign:
                test    cl, cl
                jz      sh_done
                fchs
sh_done:        jmp     finish
FRTSINH         ENDP

; COSH: (e**|X| + e**-|X|) / 2, or e**|X| / 2 from |X| = 30 on.
FRTCOSH         PROC    FAR
                call    enter
                fabs
                fcom    large
                call    math_flags
                jae     ch_large
                fldl2e
                fmulp   st(1), st
                call    exp2                    ; e
                fld1
                fdiv    st, st(1)               ; 1/e, e
                faddp   st(1), st
                fmul    half
                jmp     finish
ch_large:
                fldl2e
                fmulp   st(1), st
                fld1
                fsubp   st(1), st
                call    exp2
                jmp     finish
FRTCOSH         ENDP

; TANH: E / (E + 2) with E = e**(2|X|) - 1, or 1 from |X| = 23 on.
FRTTANH         PROC    FAR
                call    enter
                call    math_sign
                fabs
                fcom    saturated
                call    math_flags
                jae     th_one
                fadd    st, st(0)               ; 2|X|
                call    expm1
                fld     st(0)
                fld1
                fadd    st, st(0)
                faddp   st(1), st               ; E+2, E
                fdivp   st(1), st
                jmp     SHORT th_sign
th_one:
                fstp    st(0)
                fld1
th_sign:
                test    cl, cl
                jz      th_done
                fchs
th_done:        jmp     finish
FRTTANH         ENDP

FRT_TEXT        ENDS
                END
