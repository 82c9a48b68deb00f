; The sample routine set of routines.asm written with the memory model and the
; simplified segment directives: the same segments, group and bytes, three of the
; routines with their arguments named in PROC (FORTRAN order: the last argument's
; far address at [BP+6]) and their frames built by the assembler.

; The sample routine set as compiled for the 8086: one module, one code
; segment, the routines in the order of routines.f.  Routine 10 (DSPLIT)
; therefore lies between routine 3 (IMAT34) and routine 4 (IZERO); the
; routine table, not this order, gives the routine numbers.
;
; Calling convention of every routine: far call; the far address of each
; argument pushed first argument first, so after PUSH BP / MOV BP,SP the
; last argument's far address lies at [BP+6], the one before at [BP+10],
; and so on; a function with a result area gets the area's offset (in SS)
; as an extra last argument.  Each routine removes its own argument bytes
; with RET n and keeps BP, SI, DI, DS and SS.  DS = SS = DGROUP and the
; direction flag is clear at entry.  INTEGER and LOGICAL results come
; back in DX:AX, INTEGER*2 in AX, COMPLEX and CHARACTER in the result
; area with its far address in DX:AX.

        TITLE   routines

        .MODEL  LARGE, FORTRAN
        .CODE   SAMPLES_TEXT
        .DATA
        .CONST
        .DATA?

        PUBLIC  IMULT, INEG, IMAT34, DSPLIT, IZERO
        PUBLIC  RVADD, CXADD, LAND, CHCOPY, GREET

; Static storage, in _DATA and 0 in the image: the loop counters of IMAT34,
; DSPLIT and RVADD and IMAT34's running value, then the compiled descriptions of
; the two WRITE statements (unit, item count, one kind byte and length word per
; item, then the format text), which the run-time reads.
        .DATA
IM_I            DD      0
IM_J            DD      0
IM_K            DD      0
DS_J            DD      0
RV_I            DD      0
IM_WRITE        DB      0FFh, 4                 ; unit *, four items
                DB      1
                DW      4                       ; INTEGER by value
                DB      1
                DW      4
                DB      1
                DW      4
                DB      1
                DW      4
                DB      9, "(' ',4I3)"
GR_WRITE        DB      0FFh, 1                 ; unit *, one item
                DB      2
                DW      12                      ; CHARACTER*12 by address
                DB      15, "(' HELLO ',A12)"

; Constants.
        .CONST
GR_TEXT         DB      'VELTA FORTRAN INTERFACE '

        .CODE   SAMPLES_TEXT
        EXTRN   FRTIMUL:FAR     ; 32-bit multiply: DX:AX = low 32 bits
        EXTRN   FRTWRITE:FAR    ; one formatted WRITE statement

; INTEGER FUNCTION IMULT(I, J)
IMULT   PROC    I:DWORD, J:DWORD
        les     bx, I   ; I
        push    WORD PTR es:[bx+2]      ; by value, high word first
        push    WORD PTR es:[bx]
        les     bx, J    ; J
        push    WORD PTR es:[bx+2]
        push    WORD PTR es:[bx]
        call    FRTIMUL                 ; removes its 8 bytes
        ret
IMULT   ENDP

; SUBROUTINE INEG(N): N = -N on 32 bits.
INEG    PROC    N:DWORD
        les     bx, N    ; N
        mov     ax, es:[bx]
        mov     dx, es:[bx+2]
        neg     dx
        neg     ax                      ; borrow when the low word was not 0
        sbb     dx, 0
        mov     es:[bx], ax
        mov     es:[bx+2], dx
        ret
INEG    ENDP

; SUBROUTINE IMAT34(A), A(3, 4): element (I, J) lies 4 * ((I-1) + 3*(J-1))
; bytes into A.  The counters stay within 1 to 5, so their high words are
; set to 0 at the start of each loop and only the low words are compared.
IMAT34  PROC    USES SI, A:DWORD
        mov     WORD PTR IM_I, 1        ; DO 10 I = 1, 3
        mov     WORD PTR IM_I+2, 0
IM_ROW:
        les     bx, A    ; A
        mov     si, WORD PTR IM_I
        dec     si
        shl     si, 1
        shl     si, 1                   ; A(I, 1)
        push    WORD PTR es:[bx+si+2]
        push    WORD PTR es:[bx+si]
        push    WORD PTR es:[bx+si+14]  ; A(I, 2)
        push    WORD PTR es:[bx+si+12]
        push    WORD PTR es:[bx+si+26]  ; A(I, 3)
        push    WORD PTR es:[bx+si+24]
        push    WORD PTR es:[bx+si+38]  ; A(I, 4)
        push    WORD PTR es:[bx+si+36]
        push    ds
        mov     ax, OFFSET IM_WRITE
        push    ax
        call    FRTWRITE                ; removes 4 + 4 * 4 bytes
        add     WORD PTR IM_I, 1
        adc     WORD PTR IM_I+2, 0
        cmp     WORD PTR IM_I, 3
        jle     IM_ROW

        les     bx, A    ; A
        mov     WORD PTR IM_K, 0        ; K = 0
        mov     WORD PTR IM_K+2, 0
        mov     WORD PTR IM_I, 1        ; DO 30 I = 1, 3
        mov     WORD PTR IM_I+2, 0
IM_NEXT_I:
        mov     WORD PTR IM_J, 1        ; DO 20 J = 1, 4
        mov     WORD PTR IM_J+2, 0
IM_NEXT_J:
        add     WORD PTR IM_K, 1        ; K = K + 1
        adc     WORD PTR IM_K+2, 0
        mov     ax, WORD PTR IM_J
        dec     ax
        mov     si, ax
        shl     si, 1
        add     si, ax                  ; 3 * (J-1)
        add     si, WORD PTR IM_I
        dec     si
        shl     si, 1
        shl     si, 1                   ; A(I, J)
        mov     ax, WORD PTR IM_K
        mov     es:[bx+si], ax
        mov     ax, WORD PTR IM_K+2
        mov     es:[bx+si+2], ax
        add     WORD PTR IM_J, 1
        adc     WORD PTR IM_J+2, 0
        cmp     WORD PTR IM_J, 4
        jle     IM_NEXT_J
        add     WORD PTR IM_I, 1
        adc     WORD PTR IM_I+2, 0
        cmp     WORD PTR IM_I, 3
        jle     IM_NEXT_I
        ret
IMAT34  ENDP

; SUBROUTINE DSPLIT(A, B, C), A(3), B(3), C(2, 3) DOUBLE PRECISION.
; C(1, J) and C(2, J) are the 16 bytes at 16 * (J-1); each element moves
; as four words, so any bit pattern arrives unchanged.
DSPLIT  PROC    FAR
        push    bp
        mov     bp, sp
        push    si
        push    di
        mov     WORD PTR DS_J, 1        ; DO 10 J = 1, 3
        mov     WORD PTR DS_J+2, 0
DS_NEXT:
        mov     ax, WORD PTR DS_J
        dec     ax
        mov     cl, 3
        shl     ax, cl                  ; 8 * (J-1): A(J), B(J)
        mov     dx, ax
        shl     dx, 1                   ; 16 * (J-1): C(1, J)
        push    ds                      ; the counter needs DGROUP back
        lds     si, DWORD PTR [bp+6]    ; C
        add     si, dx
        les     di, DWORD PTR [bp+14]   ; A
        add     di, ax
        mov     cx, 4
        rep     movsw                   ; A(J) = C(1, J); SI now at C(2, J)
        les     di, DWORD PTR [bp+10]   ; B
        add     di, ax
        mov     cx, 4
        rep     movsw                   ; B(J) = C(2, J)
        pop     ds
        add     WORD PTR DS_J, 1
        adc     WORD PTR DS_J+2, 0
        cmp     WORD PTR DS_J, 3
        jle     DS_NEXT
        pop     di
        pop     si
        pop     bp
        ret     12
DSPLIT  ENDP

; INTEGER*2 FUNCTION IZERO(): AX = 0, DX = AX's sign.
IZERO   PROC    FAR
        xor     ax, ax
        cwd
        ret
IZERO   ENDP

; SUBROUTINE RVADD(X, Y, Z), REAL X(10), Y(10), Z(10): Z(I) = X(I) + Y(I),
; each sum stored before the next elements are loaded, so Z may be X or Y.
RVADD   PROC    FAR
        push    bp
        mov     bp, sp
        push    si
        mov     WORD PTR RV_I, 1        ; DO 10 I = 1, 10
        mov     WORD PTR RV_I+2, 0
RV_NEXT:
        mov     si, WORD PTR RV_I
        dec     si
        shl     si, 1
        shl     si, 1                   ; element I
        les     bx, DWORD PTR [bp+14]   ; X
        fld     DWORD PTR es:[bx+si]
        les     bx, DWORD PTR [bp+10]   ; Y
        fadd    DWORD PTR es:[bx+si]
        les     bx, DWORD PTR [bp+6]    ; Z
        fstp    DWORD PTR es:[bx+si]
        add     WORD PTR RV_I, 1
        adc     WORD PTR RV_I+2, 0
        cmp     WORD PTR RV_I, 10
        jle     RV_NEXT
        fwait                           ; the last store done before return
        pop     si
        pop     bp
        ret     12
RVADD   ENDP

; COMPLEX FUNCTION CXADD(A, B): [BP+6] is the result area's offset.
CXADD   PROC    FAR
        push    bp
        mov     bp, sp
        les     bx, DWORD PTR [bp+12]   ; A: real part
        fld     DWORD PTR es:[bx]
        les     bx, DWORD PTR [bp+8]    ; B
        fadd    DWORD PTR es:[bx]
        mov     bx, [bp+6]
        fstp    DWORD PTR [bx]
        les     bx, DWORD PTR [bp+12]   ; imaginary part
        fld     DWORD PTR es:[bx+4]
        les     bx, DWORD PTR [bp+8]
        fadd    DWORD PTR es:[bx+4]
        mov     bx, [bp+6]
        fstp    DWORD PTR [bx+4]
        fwait
        mov     ax, bx                  ; DX:AX = SS:result area
        mov     dx, ss
        pop     bp
        ret     10
CXADD   ENDP

; LOGICAL FUNCTION LAND(P, Q): only first bytes count; Q is read only when
; P is true.
LAND    PROC    FAR
        push    bp
        mov     bp, sp
        xor     ax, ax                  ; false
        les     bx, DWORD PTR [bp+10]   ; P
        cmp     BYTE PTR es:[bx], 0
        je      LA_DONE
        les     bx, DWORD PTR [bp+6]    ; Q
        cmp     BYTE PTR es:[bx], 0
        je      LA_DONE
        inc     ax                      ; true
LA_DONE:
        cwd
        pop     bp
        ret     8
LAND    ENDP

; SUBROUTINE CHCOPY(S, T), CHARACTER*15 S, T: S = T.
CHCOPY  PROC    FAR
        push    bp
        mov     bp, sp
        push    si
        push    di
        push    ds
        les     di, DWORD PTR [bp+10]   ; S
        lds     si, DWORD PTR [bp+6]    ; T
        mov     cx, 15
        rep     movsb
        pop     ds
        pop     di
        pop     si
        pop     bp
        ret     8
CHCOPY  ENDP

; CHARACTER*24 FUNCTION GREET(NAME), CHARACTER*12 NAME: [BP+6] is the
; result area's offset, NAME's far address lies above it.
GREET   PROC    FAR
        push    bp
        mov     bp, sp
        push    si
        push    di
        push    WORD PTR [bp+10]        ; NAME by far address, segment first
        push    WORD PTR [bp+8]
        push    ds
        mov     ax, OFFSET GR_WRITE
        push    ax
        call    FRTWRITE                ; removes 4 + 4 bytes
        mov     ax, ss                  ; GREET = the interface text
        mov     es, ax
        mov     di, [bp+6]
        mov     si, OFFSET GR_TEXT
        mov     cx, 24
        rep     movsb
        mov     ax, [bp+6]              ; DX:AX = SS:result area
        mov     dx, ss
        pop     di
        pop     si
        pop     bp
        ret     6
GREET   ENDP

        END
