; The main program of the input/output test programs: it runs the statements of the
; table `statements` (in the test's own module) through FRTIOBEG, FRTIOITM and
; FRTIOEND, as compiled code would, and prints "status <n>" on standard output after
; every statement whose status is not 0.
;
; A table entry: the control block's offset (0 ends the table), the item count, then
; per item its offset, type word, element length and element count; an auxiliary
; statement (OPEN, CLOSE, ...) has the count 0FFFFh and goes to FRTIOAUX. Everything
; lies in DGROUP.
                .8086
FRT_TEXT        SEGMENT WORD PUBLIC 'CODE'
FRT_TEXT        ENDS
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
_BSS            SEGMENT WORD PUBLIC 'BSS'
_BSS            ENDS
DGROUP          GROUP   _DATA, _BSS

_DATA           SEGMENT
status_text     DB      'status '
STATUS_LENGTH   EQU     $ - status_text
_DATA           ENDS
_BSS            SEGMENT
number_text     DB      8 DUP (?)
_BSS            ENDS

_DATA           SEGMENT
                EXTRN   statements:WORD
_DATA           ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   FRTIOBEG:FAR, FRTIOITM:FAR, FRTIOEND:FAR, FRTIOAUX:FAR
                PUBLIC  main

main            PROC    FAR
                push    bp
                mov     bp, sp
                push    si
                mov     si, OFFSET DGROUP:statements
next_statement:
                lodsw
                or      ax, ax
                jz      all_done
                cmp     WORD PTR [si], 0FFFFh
                jne     transfer
                inc     si
                inc     si
                push    ds
                push    ax
                call    FRTIOAUX
                jmp     statement_done
transfer:
                push    ds
                push    ax
                call    FRTIOBEG
                lodsw
                mov     cx, ax
                jcxz    items_done
next_item:
                push    cx
                push    ds
                lodsw
                push    ax
                lodsw
                push    ax
                lodsw
                push    ax
                lodsw
                push    ax
                call    FRTIOITM
                pop     cx
                loop    next_item
items_done:
                call    FRTIOEND
statement_done:
                or      ax, ax
                jz      next_statement
                call    print_status
                jmp     next_statement
all_done:
                xor     ax, ax
                pop     si
                pop     bp
                retf
main            ENDP

; "status <AX as a signed number>" and CR LF on standard output.
print_status    PROC    NEAR
                push    si
                push    ds
                pop     es
                mov     di, OFFSET DGROUP:number_text + 8
                mov     byte ptr [di-1], 0Ah
                mov     byte ptr [di-2], 0Dh
                sub     di, 2
                mov     bx, ax
                or      ax, ax
                jns     status_digits
                neg     ax
status_digits:
                mov     cx, 10
status_digit:
                xor     dx, dx
                div     cx
                add     dl, '0'
                dec     di
                mov     [di], dl
                or      ax, ax
                jnz     status_digit
                or      bx, bx
                jns     status_signed
                dec     di
                mov     BYTE PTR [di], '-'
status_signed:
                mov     dx, OFFSET DGROUP:status_text
                mov     cx, STATUS_LENGTH
                mov     bx, 1
                mov     ah, 40h
                int     21h
                mov     dx, di
                mov     cx, OFFSET DGROUP:number_text + 8
                sub     cx, di
                mov     bx, 1
                mov     ah, 40h
                int     21h
                pop     si
                ret
print_status    ENDP

FRT_TEXT        ENDS
                END
