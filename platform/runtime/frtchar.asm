; FORTRAN run-time: CHARACTER assignment, comparison and INDEX.
;
; Each CHARACTER operand is passed as three words, pushed in this order: the segment and
; the offset of its first character, then its length in characters.

                TITLE   FORTRAN run-time CHARACTER operations
                .8086

FRT_TEXT        SEGMENT WORD PUBLIC 'CODE'
                ASSUME  CS:FRT_TEXT
                PUBLIC  FRTCMOV, FRTCCMP, FRTCIDX

; Frame of all three, after PUSH BP / MOV BP,SP: [bp+6] length of B, [bp+8] offset of B,
; [bp+10] segment of B, [bp+12] length of A, [bp+14] offset of A, [bp+16] segment of A.

; FRTCMOV(A, B): A = B: the first min(length A, length B) characters of B, then blanks to
; the end of A. 12 bytes removed. AX, BX, CX, ES changed.
FRTCMOV         PROC    FAR
                push    bp
                mov     bp, sp
                push    si
                push    di
                push    ds
                les     di, DWORD PTR [bp+14]   ; A
                lds     si, DWORD PTR [bp+8]    ; B
                mov     cx, [bp+6]
                mov     bx, [bp+12]
                cmp     cx, bx
                jbe     cm_copy
                mov     cx, bx
cm_copy:
                sub     bx, cx                  ; blanks to add
                cld
                rep     movsb
                mov     cx, bx
                mov     al, ' '
                rep     stosb
                pop     ds
                pop     di
                pop     si
                pop     bp
                retf    12
FRTCMOV         ENDP

; FRTCCMP(A, B): AX = -1, 0 or 1 as A is before, equal to or after B, the shorter one
; taken as padded with blanks; characters compare by their codes. 12 bytes removed.
; AX, BX, CX, DX, ES changed.
FRTCCMP         PROC    FAR
                push    bp
                mov     bp, sp
                push    si
                push    di
                push    ds
                les     di, DWORD PTR [bp+8]    ; B
                lds     si, DWORD PTR [bp+14]   ; A
                mov     cx, [bp+12]
                mov     dx, [bp+6]
                xor     bx, bx
cc_next:
                cmp     bx, cx
                jb      cc_a
                cmp     bx, dx
                jae     cc_equal                ; both at their ends
                mov     al, ' '
                jmp     SHORT cc_b
cc_a:
                mov     al, [bx+si]
cc_b:
                mov     ah, ' '
                cmp     bx, dx
                jae     cc_compare
                mov     ah, es:[bx+di]
cc_compare:
                cmp     al, ah
                jb      cc_less
                ja      cc_greater
                inc     bx
                jmp     cc_next
cc_equal:
                xor     ax, ax
                jmp     SHORT cc_done
cc_less:
                mov     ax, -1
                jmp     SHORT cc_done
cc_greater:
                mov     ax, 1
cc_done:
                pop     ds
                pop     di
                pop     si
                pop     bp
                retf    12
FRTCCMP         ENDP

; FRTCIDX(A, B): INDEX(A, B), the position (from 1) of the first B in A, or 0, as an
; INTEGER in DX:AX; 1 for an empty B. 12 bytes removed. AX, BX, CX, DX, ES changed.
FRTCIDX         PROC    FAR
                push    bp
                mov     bp, sp
                push    si
                push    di
                push    ds
                lds     si, DWORD PTR [bp+14]   ; A
                les     di, DWORD PTR [bp+8]    ; B
                mov     dx, [bp+12]
                sub     dx, [bp+6]              ; the last start that fits
                jb      ci_none
                xor     bx, bx                  ; start in A
ci_try:
                mov     cx, [bp+6]
                jcxz    ci_found
                push    si
                push    di
                add     si, bx
                cld
                repe    cmpsb
                pop     di
                pop     si
                je      ci_found
                inc     bx
                cmp     bx, dx
                jbe     ci_try
ci_none:
                xor     ax, ax
                jmp     SHORT ci_done
ci_found:
                mov     ax, bx
                inc     ax
ci_done:
                xor     dx, dx
                pop     ds
                pop     di
                pop     si
                pop     bp
                retf    12
FRTCIDX         ENDP

FRT_TEXT        ENDS
                END
