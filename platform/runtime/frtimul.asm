; FORTRAN run-time: 32-bit integer multiply.

                TITLE   FORTRAN run-time integer multiply
                .8086

FRT_TEXT        SEGMENT WORD PUBLIC 'CODE'
                ASSUME  CS:FRT_TEXT
                PUBLIC  FRTIMUL

; FRTIMUL(A, B): two INTEGER values by value, A pushed first, each high word first.
; Returns the low 32 bits of A * B in DX:AX and removes its 8 bytes of arguments. Only
; the partial products that reach the low 32 bits are formed; the signs need no care,
; since the low half of a product is the same signed or unsigned.
FRTIMUL         PROC    FAR
                push    bp
                mov     bp, sp
                ; [bp+6] B low, [bp+8] B high, [bp+10] A low, [bp+12] A high
                mov     ax, [bp+10]
                mul     WORD PTR [bp+8]         ; A low * B high
                mov     cx, ax
                mov     ax, [bp+12]
                mul     WORD PTR [bp+6]         ; A high * B low
                add     cx, ax
                mov     ax, [bp+10]
                mul     WORD PTR [bp+6]         ; A low * B low
                add     dx, cx
                pop     bp
                retf    8
FRTIMUL         ENDP

FRT_TEXT        ENDS
                END
