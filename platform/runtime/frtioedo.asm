; FORTRAN run-time input/output: writing INTEGER, LOGICAL and CHARACTER fields.
;
; Each routine puts one field of edit_width characters into the record. A number that
; does not fit its field fills it with asterisks.

                TITLE   FORTRAN run-time output fields
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  out_integer, out_logical, out_character, out_stars
                PUBLIC  edit_width, edit_digits, edit_plus

CONST           SEGMENT
ten             DW      10
CONST           ENDS

_BSS            SEGMENT
edit_width      DW      ?               ; w
edit_digits     DW      ?               ; Iw.m: m, the fewest digits (1 for Iw)
edit_plus       DB      ?               ; 1: a plus sign before positive numbers
                DB      ?
integer_digits  DB      10 DUP (?)
integer_digits_end LABEL BYTE
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   rec_put_char:NEAR, rec_put_blanks:NEAR

; The INTEGER DX:AX in edit_width characters with at least edit_digits digits (Iw.0
; writes a zero as blanks only).
out_integer     PROC    NEAR
                push    si
                push    di
                xor     si, si                  ; the sign character, 0: none
                or      dx, dx
                jns     integer_positive
                mov     si, '-'
                neg     dx                      ; the magnitude; -2147483648 stays
                neg     ax                      ; 80000000h, read unsigned
                sbb     dx, 0
                jmp     integer_convert
integer_positive:
                cmp     edit_plus, 0
                je      integer_convert
                mov     si, '+'
integer_convert:
                mov     di, OFFSET DGROUP:integer_digits_end
                mov     bx, ax
                or      bx, dx
                jnz     integer_digit
                cmp     edit_digits, 0
                je      integer_counted         ; Iw.0 and zero: no digit
integer_digit:
                ; DX:AX / 10 in two steps, high word first.
                mov     cx, ax
                mov     ax, dx
                xor     dx, dx
                div     ten
                xchg    ax, cx
                div     ten
                dec     di
                add     dl, '0'
                mov     [di], dl
                mov     dx, cx
                or      cx, ax
                jnz     integer_digit
integer_counted:
                mov     cx, OFFSET DGROUP:integer_digits_end
                sub     cx, di                  ; the digits
                mov     bx, edit_digits
                cmp     bx, cx
                ja      integer_zeros
                mov     bx, cx
integer_zeros:
                ; BX = digits written (with leading zeros), CX = digits converted.
                mov     ax, bx
                or      si, si
                jz      integer_no_sign
                inc     ax
integer_no_sign:
                cmp     ax, edit_width
                jbe     integer_fits
                call    out_stars
                jmp     integer_done
integer_fits:
                push    bx
                push    cx
                mov     cx, edit_width
                sub     cx, ax
                call    rec_put_blanks
                mov     ax, si
                or      al, al
                jz      integer_signed
                call    rec_put_char
integer_signed:
                pop     cx
                pop     bx
                sub     bx, cx
                xchg    bx, cx                  ; CX = zeros, BX = digits
                jcxz    integer_put_digits
integer_zero:
                mov     al, '0'
                push    bx
                call    rec_put_char
                pop     bx
                loop    integer_zero
integer_put_digits:
                mov     cx, bx
                jcxz    integer_done
integer_next:
                mov     al, [di]
                inc     di
                call    rec_put_char
                loop    integer_next
integer_done:
                pop     di
                pop     si
                ret
out_integer     ENDP

; edit_width asterisks.
out_stars       PROC    NEAR
                mov     cx, edit_width
                jcxz    stars_done
stars_next:
                mov     al, '*'
                call    rec_put_char
                loop    stars_next
stars_done:
                ret
out_stars       ENDP

; AX <> 0: T, else F, right-justified in edit_width characters.
out_logical     PROC    NEAR
                push    ax
                mov     cx, edit_width
                dec     cx
                call    rec_put_blanks
                pop     ax
                mov     bl, 'F'
                or      ax, ax
                jz      logical_put
                mov     bl, 'T'
logical_put:
                mov     al, bl
                jmp     rec_put_char
out_logical     ENDP

; The CX characters at ES:SI in edit_width characters: a wider field is padded on the
; left with blanks, a narrower one takes the leftmost characters.
out_character   PROC    NEAR
                mov     ax, edit_width
                cmp     ax, cx
                jae     character_pad
                mov     cx, ax
                jmp     character_copy
character_pad:
                sub     ax, cx
                push    cx
                mov     cx, ax
                call    rec_put_blanks
                pop     cx
character_copy:
                jcxz    character_done
character_next:
                mov     al, es:[si]
                inc     si
                call    rec_put_char
                loop    character_next
character_done:
                ret
out_character   ENDP

FRT_TEXT        ENDS
                END
