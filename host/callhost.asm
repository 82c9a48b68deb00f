; CALLHOST entry module: hand-over to the parent, exit entry, call entry, fault traps.
;
; Linked first, so that its code segment is the first segment of the program and the
; entries lie at the offsets a parent may know in advance:
;
;   0000h  signature word 3F71h       001Eh  exit entry          00B3h  interrupt 2 trap
;   0002h  main                       0030h  call entry          00B8h  interrupt 0 trap
;
; The parent learns the two entries at the hook and needs none of these offsets; they are
; kept fixed all the same, and the traps are pinned with ORG.

                TITLE   CALLHOST entry module
                .8086

CALLHOST_TEXT   SEGMENT WORD PUBLIC 'CODE'
CALLHOST_TEXT   ENDS
_DATA           SEGMENT PARA PUBLIC 'DATA'   ; the host data words start DGROUP
_DATA           ENDS
CONST           SEGMENT WORD PUBLIC 'CONST'
CONST           ENDS
_BSS            SEGMENT WORD PUBLIC 'BSS'
_BSS            ENDS
DGROUP          GROUP   _DATA, CONST, _BSS

                EXTRN   _vltiftbl:DWORD
                EXTRN   _vltifsiz:WORD
                PUBLIC  main
                ; Public so that the map shows where the entries lie.
                PUBLIC  callhost_exit, callhost_call, callhost_nmi_trap, callhost_divide_trap

; Host data words, in this order. The loader leaves them 0; main and the call entry
; fill them.
_DATA           SEGMENT
saved_sp        DW      0       ; S: SP at the entry of main, the base of every call frame
saved_bp        DW      0       ; BP at the entry of main
return_segment  DW      0       ; far return address of the most recent call,
return_offset   DW      0       ; segment word first
_DATA           ENDS

CALLHOST_TEXT   SEGMENT
                ASSUME  CS:CALLHOST_TEXT, DS:DGROUP, SS:DGROUP

                DW      3F71h                   ; signature at offset 0 of the entries' segment

; main: called far by the start-up code with DS = SS = DGROUP. Records S and BP, then
; jumps (does not call) to the parent hook, whose far address the parent put in the
; first four bytes of the command tail, PSP:0081h.
main            PROC    FAR
                mov     saved_sp, sp
                mov     saved_bp, bp
                mov     ah, 62h                 ; BX = segment of our PSP
                int     21h
                mov     es, bx
                mov     dx, cs
                mov     ax, OFFSET callhost_call
                mov     cx, OFFSET callhost_exit
                mov     bx, 0081h
                jmp     DWORD PTR es:[bx]
main            ENDP

; Exit entry: entered by far call or far jump from any stack with any segments. Puts
; the stack back as main found it and returns into the start-up code as if main had
; returned; AX then holds DGROUP, and the start-up code passes it on as main's value.
callhost_exit   PROC    FAR
                mov     ax, DGROUP
                mov     ds, ax
                mov     es, ax
                mov     ss, ax
                mov     sp, saved_sp            ; right after SS: no interrupt between
                mov     bp, saved_bp
                retf
callhost_exit   ENDP

; Call entry. In: BX = routine number (signed), CX = argument block size, DX = result
; area size; the caller's far return address on its stack with the argument block
; above it. Out: CX = status; BX = DS = DGROUP.
callhost_call   PROC    FAR
                cld
                mov     ax, DGROUP
                mov     ds, ax
                pop     return_offset
                pop     return_segment
                ; Point vectors 2 and 0 at the traps: offset before segment, 2 before 0.
                xor     ax, ax
                mov     es, ax
                mov     WORD PTR es:[0008h], OFFSET callhost_nmi_trap
                mov     WORD PTR es:[000Ah], cs
                mov     WORD PTR es:[0000h], OFFSET callhost_divide_trap
                mov     WORD PTR es:[0002h], cs
                ; 1 <= BX <= _vltifsiz, signed
                or      bx, bx
                jle     no_such_routine
                mov     es, cs:count_segment
                cmp     bx, es:_vltifsiz
                jg      no_such_routine
                ; Frame base S - DX - CX; the copy source is the caller's stack.
                mov     si, sp
                mov     di, saved_sp
                sub     di, dx
                sub     di, cx
                mov     ax, ss
                mov     ds, ax
                mov     ax, DGROUP
                mov     es, ax
                mov     ss, ax
                mov     sp, di                  ; right after SS: no interrupt between
                jcxz    block_copied
                rep     movsb                   ; the argument block, ascending
block_copied:
                mov     ds, ax
                or      dx, dx
                jz      area_zeroed
                push    di                      ; result pointer: S - DX
                mov     cx, dx
                xor     al, al
                rep     stosb                   ; the result area
area_zeroed:
                dec     bx
                shl     bx, 1
                shl     bx, 1
                mov     es, cs:table_segment
                call    DWORD PTR es:_vltiftbl[bx]
                xor     cx, cx
                jmp     SHORT common_return
no_such_routine:
                mov     cx, 2
                jmp     SHORT common_return
callhost_call   ENDP

; Host constant words: the loader relocates them to the segments of the table and of
; its count.
table_segment   DW      SEG _vltiftbl
count_segment   DW      SEG _vltifsiz

; The traps leave the interrupt frame where it lies (SS:SP addresses it) and return to
; the most recent caller with interrupts and single-step off, as the processor took the
; interrupt; the interrupted flags stay in the frame.
                ORG     00B3h
callhost_nmi_trap:
                mov     cx, 0FFFEh
                jmp     SHORT common_return
                ORG     00B8h
callhost_divide_trap:
                mov     cx, 0FFFFh

; Common return: DS by way of BX (no valid DS is needed on entry), then back to the
; caller through the saved return address.
common_return:
                mov     bx, DGROUP
                mov     ds, bx
                push    return_segment
                push    return_offset
                retf

CALLHOST_TEXT   ENDS
                END
