; Routines of the test host, in the FORTRAN convention: far call, the far address of
; each argument pushed first argument first, the callee removing its arguments; a
; function with a result area takes the area's offset (in SS) as its last argument.
; Each one does one thing the tests look at through the call entry.

                TITLE   test routines
                .8086
                .8087

TEST_TEXT       SEGMENT WORD PUBLIC 'CODE'
TEST_TEXT       ENDS
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
CONST           SEGMENT WORD PUBLIC 'CONST'
CONST           ENDS
_BSS            SEGMENT WORD PUBLIC 'BSS'
_BSS            ENDS
DGROUP          GROUP   _DATA, CONST, _BSS

                PUBLIC  IPROD, IQUOT, RDIV, WRTEST, SPIN, SHUT, FLOOD, PROBE

PROBE_WINDOW    EQU     64

; What PROBE saw at its entry.
_BSS            SEGMENT
probe_record    LABEL   WORD
probe_sp        DW      ?
probe_ss        DW      ?
probe_ds        DW      ?
probe_flags     DW      ?
probe_stack     DB      PROBE_WINDOW DUP (?)    ; the stack from SP up
_BSS            ENDS

TEST_TEXT       SEGMENT
                ASSUME  CS:TEST_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   FRTIMUL:FAR, FRTWRITE:FAR

; INTEGER FUNCTION IPROD(I, J): I * J through the run-time's multiply.
IPROD           PROC    FAR
                push    bp
                mov     bp, sp
                les     bx, DWORD PTR [bp+10]   ; I, by value, high word first
                push    WORD PTR es:[bx+2]
                push    WORD PTR es:[bx]
                les     bx, DWORD PTR [bp+6]    ; J
                push    WORD PTR es:[bx+2]
                push    WORD PTR es:[bx]
                call    FRTIMUL
                pop     bp
                ret     8
IPROD           ENDP

; INTEGER*2 FUNCTION IQUOT(I, J): I / J with IDIV. DS points at the arguments' segment
; while it divides, so a divide error strikes with DS away from DGROUP.
IQUOT           PROC    FAR
                push    bp
                mov     bp, sp
                push    ds
                push    si
                lds     si, DWORD PTR [bp+6]    ; J
                mov     cx, [si]
                lds     si, DWORD PTR [bp+10]   ; I
                mov     ax, [si]
                cwd
                idiv    cx
                pop     si
                pop     ds
                pop     bp
                ret     8
IQUOT           ENDP

; REAL FUNCTION RDIV(X, Y): X / Y in the coprocessor, into the result area.
RDIV            PROC    FAR
                push    bp
                mov     bp, sp
                les     bx, DWORD PTR [bp+12]   ; X
                fld     DWORD PTR es:[bx]
                les     bx, DWORD PTR [bp+8]    ; Y
                fdiv    DWORD PTR es:[bx]
                mov     bx, [bp+6]              ; the result area
                fstp    DWORD PTR [bx]
                fwait
                mov     ax, bx
                mov     dx, ss
                pop     bp
                ret     10
RDIV            ENDP

; SUBROUTINE WRTEST(D, V, C): one formatted WRITE whose compiled description is D.
; Item k takes V(k): an INTEGER item its value, a CHARACTER item the far address
; C + V(k).
WRTEST          PROC    FAR
                push    bp
                mov     bp, sp
                push    si
                push    di
                ; [bp+6] C, [bp+10] V, [bp+14] D
                les     bx, DWORD PTR [bp+14]
                mov     cl, es:[bx+1]           ; the item count
                xor     ch, ch
                mov     di, 2                   ; item k's kind byte in D
                xor     si, si                  ; V(k) in V
push_item:
                jcxz    items_pushed
                les     bx, DWORD PTR [bp+14]
                mov     al, es:[bx+di]
                les     bx, DWORD PTR [bp+10]
                cmp     al, 2
                je      push_character
                push    WORD PTR es:[bx+si+2]
                push    WORD PTR es:[bx+si]
                jmp     SHORT item_pushed
push_character:
                mov     ax, es:[bx+si]
                add     ax, [bp+6]
                push    WORD PTR [bp+8]
                push    ax
item_pushed:
                add     di, 3
                add     si, 4
                dec     cx
                jmp     push_item
items_pushed:
                push    WORD PTR [bp+16]        ; D, segment first
                push    WORD PTR [bp+14]
                call    FRTWRITE
                pop     di
                pop     si
                pop     bp
                ret     12
WRTEST          ENDP

; SUBROUTINE SPIN: never returns.
SPIN            PROC    FAR
spin_again:
                jmp     spin_again
SPIN            ENDP

; SUBROUTINE SHUT: closes the standard output handle, so that the next WRITE fails.
SHUT            PROC    FAR
                mov     bx, 1
                mov     ah, 3Eh
                int     21h
                retf
SHUT            ENDP

; SUBROUTINE FLOOD: writes 32 records of 40000 bytes (whatever DS:0 holds) to standard
; output, more than a call's result keeps.
FLOOD           PROC    FAR
                push    si
                mov     si, 32
flood_again:
                mov     bx, 1
                mov     cx, 40000
                xor     dx, dx
                mov     ah, 40h
                int     21h
                dec     si
                jnz     flood_again
                pop     si
                retf
FLOOD           ENDP

; SUBROUTINE PROBE: records SP, SS, DS, the flags and the stack from SP up as it finds
; them, and returns DX:AX = the record's far address. Its far return removes nothing,
; whatever the call entry placed above its return address.
PROBE           PROC    FAR
                mov     probe_sp, sp
                mov     probe_ss, ss
                mov     probe_ds, ds
                pushf
                pop     probe_flags
                push    si
                push    di
                push    es
                push    cx
                push    ds
                pop     es
                mov     di, OFFSET DGROUP:probe_stack
                mov     si, sp
                add     si, 8                   ; SP as it was at the entry
                push    ds
                push    ss
                pop     ds
                mov     cx, PROBE_WINDOW
                rep     movsb
                pop     ds
                pop     cx
                pop     es
                pop     di
                pop     si
                mov     ax, OFFSET DGROUP:probe_record
                mov     dx, ds
                retf
PROBE           ENDP

TEST_TEXT       ENDS
                END
