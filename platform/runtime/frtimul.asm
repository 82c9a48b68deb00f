; FORTRAN run-time: 32-bit integer multiply.

                TITLE   FORTRAN run-time integer multiply
                .8086

FRT_TEXT        SEGMENT WORD PUBLIC 'CODE'
                ASSUME  CS:FRT_TEXT
                PUBLIC  FRTIMUL

; FRTIMUL(A, B): two INTEGER values by value, A pushed first, each high word first.
; Returns the low 32 bits of A * B in DX:AX and removes its 8 bytes of arguments. Only
; the partial products that reach the low 32 bits are formed; the signs need no care,
; since the low half of a product is the same signed or unsigned. BX and CX are used.
FRTIMUL         PROC    FAR
                mov     bx, sp
                ; ss:[bx+4] B low, [bx+6] B high, [bx+8] A low, [bx+10] A high
                mov     ax, ss:[bx+8]
                mul     WORD PTR ss:[bx+6]      ; A low * B high
                mov     cx, ax
                mov     ax, ss:[bx+10]
                mul     WORD PTR ss:[bx+4]      ; A high * B low
                add     cx, ax
                mov     ax, ss:[bx+8]
                mul     WORD PTR ss:[bx+4]      ; A low * B low
                add     dx, cx
                retf    8
FRTIMUL         ENDP

FRT_TEXT        ENDS
                END
