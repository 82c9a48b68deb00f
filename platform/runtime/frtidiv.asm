; FORTRAN run-time: 32-bit integer divide, remainder and power.

                TITLE   FORTRAN run-time integer divide and power
                .8086

FRT_TEXT        SEGMENT WORD PUBLIC 'CODE'
                ASSUME  CS:FRT_TEXT
                PUBLIC  FRTIDIV, FRTIREM, FRTIPOW
                EXTRN   FRTIMUL:FAR

; FRTIDIV(A, B) and FRTIREM(A, B): two INTEGER values by value, A pushed first, each
; high word first; 8 bytes removed. FRTIDIV returns A / B truncated toward zero,
; FRTIREM the remainder A - B * (A / B), which has the sign of A, in DX:AX. A divisor
; of 0 raises the divide error (interrupt 0) with a DIV by zero, as the 8086's own
; division does. The quotient of -2147483648 by -1 wraps to -2147483648.
; AX, BX, CX, DX are changed.
FRTIDIV         PROC    FAR
                push    bp
                mov     bp, sp
                call    signed_divide
                pop     bp
                retf    8
FRTIDIV         ENDP

FRTIREM         PROC    FAR
                push    bp
                mov     bp, sp
                call    signed_divide
                mov     ax, cx                  ; the remainder
                mov     dx, bx
                pop     bp
                retf    8
FRTIREM         ENDP

; [bp+6] B low, [bp+8] B high, [bp+10] A low, [bp+12] A high. Returns the quotient in
; DX:AX and the remainder in BX:CX, each with its FORTRAN sign.
signed_divide   PROC    NEAR
                mov     cx, [bp+6]
                mov     bx, [bp+8]
                mov     ax, cx
                or      ax, bx
                jnz     sd_nonzero
                div     cx                      ; CX = 0: the divide error
sd_nonzero:
                mov     ax, [bp+10]
                mov     dx, [bp+12]
                or      dx, dx                  ; |A|
                jns     sd_a_positive
                neg     dx
                neg     ax
                sbb     dx, 0
sd_a_positive:
                or      bx, bx                  ; |B|
                jns     sd_b_positive
                neg     bx
                neg     cx
                sbb     bx, 0
sd_b_positive:
                call    unsigned_divide
                push    si
                mov     si, [bp+12]             ; quotient negative when the signs differ
                xor     si, [bp+8]
                pop     si                      ; (POP keeps the flags)
                jns     sd_quotient_done
                neg     dx
                neg     ax
                sbb     dx, 0
sd_quotient_done:
                test    WORD PTR [bp+12], 8000h ; remainder takes A's sign
                jz      sd_done
                neg     bx
                neg     cx
                sbb     bx, 0
sd_done:
                ret
signed_divide   ENDP

; DX:AX / BX:CX unsigned, BX:CX not 0: quotient in DX:AX, remainder in BX:CX. A
; divisor under 65536 takes two DIVs; a larger one, 32 steps of shift and subtract.
; SI and DI are kept.
unsigned_divide PROC    NEAR
                push    si
                push    di
                or      bx, bx
                jnz     ud_long
                mov     si, ax                  ; low word of the dividend
                mov     ax, dx
                xor     dx, dx
                div     cx                      ; high word of the quotient
                mov     di, ax
                mov     ax, si
                div     cx                      ; low word; DX = remainder
                mov     cx, dx
                xor     bx, bx
                mov     dx, di
                pop     di
                pop     si
                ret
ud_long:
                push    bp
                xor     si, si                  ; remainder SI:DI
                xor     di, di
                mov     bp, 32
ud_step:
                shl     ax, 1                   ; dividend bits into the remainder,
                rcl     dx, 1                   ; quotient bits in at the bottom
                rcl     di, 1
                rcl     si, 1
                jc      ud_subtract             ; beyond 32 bits: surely >= divisor
                cmp     si, bx
                jb      ud_next
                ja      ud_subtract
                cmp     di, cx
                jb      ud_next
ud_subtract:
                sub     di, cx
                sbb     si, bx
                inc     ax
ud_next:
                dec     bp
                jnz     ud_step
                pop     bp
                mov     cx, di
                mov     bx, si
                pop     di
                pop     si
                ret
unsigned_divide ENDP

; FRTIPOW(A, N): INTEGER A ** INTEGER N by repeated squaring, wrapping at 32 bits;
; arguments as FRTIDIV's. For N < 0 the result is 1 for A = 1, 1 or -1 for A = -1 (N
; even or odd), the divide error for A = 0, and 0 otherwise.
FRTIPOW         PROC    FAR
                push    bp
                mov     bp, sp
                push    si
                push    di
                ; [bp+6] N low, [bp+8] N high, [bp+10] A low, [bp+12] A high
                test    WORD PTR [bp+8], 8000h
                jz      ip_positive
                mov     ax, [bp+10]
                mov     dx, [bp+12]
                mov     cx, ax
                or      cx, dx
                jnz     ip_not_zero
                div     cx                      ; 0 ** negative: the divide error
ip_not_zero:
                cmp     dx, 0
                jne     ip_minus_one
                cmp     ax, 1
                je      ip_done_ax              ; 1 ** N = 1
                jmp     SHORT ip_zero
ip_minus_one:
                cmp     dx, 0FFFFh
                jne     ip_zero
                cmp     ax, 0FFFFh
                jne     ip_zero
                test    WORD PTR [bp+6], 1      ; -1 ** N: -1 for odd N
                jnz     ip_done_ax
                mov     ax, 1
                xor     dx, dx
                jmp     SHORT ip_done_ax
ip_zero:
                xor     ax, ax
                xor     dx, dx
                jmp     SHORT ip_done_ax
ip_positive:
                mov     di, 1                   ; result SI:DI = 1
                xor     si, si
ip_loop:
                mov     ax, [bp+6]
                or      ax, [bp+8]
                jz      ip_done
                test    WORD PTR [bp+6], 1
                jz      ip_square
                push    si                      ; result *= A
                push    di
                push    WORD PTR [bp+12]
                push    WORD PTR [bp+10]
                call    FRTIMUL
                mov     di, ax
                mov     si, dx
ip_square:
                shr     WORD PTR [bp+8], 1      ; N /= 2
                rcr     WORD PTR [bp+6], 1
                mov     ax, [bp+6]
                or      ax, [bp+8]
                jz      ip_done
                push    WORD PTR [bp+12]        ; A *= A
                push    WORD PTR [bp+10]
                push    WORD PTR [bp+12]
                push    WORD PTR [bp+10]
                call    FRTIMUL
                mov     [bp+10], ax
                mov     [bp+12], dx
                jmp     ip_loop
ip_done:
                mov     ax, di
                mov     dx, si
ip_done_ax:
                pop     di
                pop     si
                pop     bp
                retf    8
FRTIPOW         ENDP

FRT_TEXT        ENDS
                END
