; FORTRAN run-time input/output: the record being written.
;
; A record is built in rec_text: rec_pos is the column the next character goes to,
; rec_length the columns written so far. Positioning (X, T, TL, TR) moves rec_pos only;
; a character written beyond rec_length fills the gap with blanks first, so a position
; left behind at the record's end adds nothing to it.
;
; A finished record goes to an external unit's handle followed by CR LF (the first
; character taken as carriage control where the unit asks for it), or into the next
; element of an internal file, padded with blanks to the element's length.

                TITLE   FORTRAN run-time input/output records
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  rec_begin, rec_new, rec_put_char, rec_put_blanks, rec_put_fill
                PUBLIC  rec_put_text, rec_emit
                PUBLIC  rec_advance, rec_read, rec_text, rec_pos, rec_length, rec_limit
                PUBLIC  rec_give_back

RECORD_MAX      EQU     4096            ; longest record, carriage control included
STATEMENT_READ  EQU     1
UNIT_INTERNAL   EQU     2
ERROR_WRITE     EQU     3
ERROR_RECORD    EQU     4
ERROR_READ      EQU     20
ERROR_RECORD_NUMBER EQU 22
INPUT_ROOM      EQU     512
CONTROL_Z       EQU     1Ah

_BSS            SEGMENT
                DB      ?               ; room for the CR of a "0" carriage control
rec_text        DB      RECORD_MAX DUP (?)
                DB      2 DUP (?)       ; the record's CR LF
rec_pos         DW      ?
rec_length      DW      ?
rec_limit       DW      ?
rec_element     DD      ?               ; internal file: the element of the next record
rec_elements_left DW    ?
; Input read ahead: one slot for standard input, which cannot be sought back, and one
; for files, whose bytes read ahead go back (rec_give_back) at each statement's end.
; A slot: the next byte's offset, the end's offset, the handle plus 1 (0: none), bytes.
SLOT_NEXT       EQU     0
SLOT_END        EQU     2
SLOT_HANDLE     EQU     4
SLOT_BYTES      EQU     6
console_slot    DB      SLOT_BYTES + INPUT_ROOM DUP (?)
file_slot       DB      SLOT_BYTES + INPUT_ROOM DUP (?)
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   io_fail:NEAR, io_end_of_file:NEAR
                EXTRN   io_statement:BYTE, io_unit_kind:BYTE, io_carriage:BYTE
                EXTRN   io_handle:WORD, io_internal:DWORD, io_internal_length:WORD
                EXTRN   io_internal_count:WORD, io_entry:WORD, io_direct:BYTE
                EXTRN   io_record_length:WORD

; The statement's first record: its limit, and an internal file's first element.
rec_begin       PROC    NEAR
                mov     rec_limit, RECORD_MAX
                cmp     io_direct, 0
                je      rec_begin_sequential
                mov     ax, io_record_length
                mov     rec_limit, ax
                jmp     rec_new
rec_begin_sequential:
                cmp     io_unit_kind, UNIT_INTERNAL
                jne     rec_new
                mov     ax, WORD PTR io_internal
                mov     WORD PTR rec_element, ax
                mov     ax, WORD PTR io_internal+2
                mov     WORD PTR rec_element+2, ax
                mov     ax, io_internal_count
                mov     rec_elements_left, ax
                mov     ax, io_internal_length
                cmp     ax, RECORD_MAX
                jbe     rec_begin_limit
                mov     ax, RECORD_MAX
rec_begin_limit:
                mov     rec_limit, ax
rec_begin       ENDP                    ; and on into rec_new

; An empty record.
rec_new         PROC    NEAR
                xor     ax, ax
                mov     rec_pos, ax
                mov     rec_length, ax
                ret
rec_new         ENDP

; Puts AL at rec_pos. Changes BX.
rec_put_char    PROC    NEAR
                mov     bx, rec_pos
                cmp     bx, rec_limit
                jae     record_too_long
                cmp     bx, rec_length
                jbe     put_in_place
                push    ax
                push    cx
                push    di
                push    es
                push    ds
                pop     es
                mov     cx, bx
                mov     di, rec_length
                sub     cx, di
                add     di, OFFSET DGROUP:rec_text
                mov     al, ' '
                rep     stosb
                pop     es
                pop     di
                pop     cx
                pop     ax
put_in_place:
                mov     rec_text[bx], al
                inc     bx
                mov     rec_pos, bx
                cmp     bx, rec_length
                jbe     put_done
                mov     rec_length, bx
put_done:
                ret
rec_put_char    ENDP

record_too_long PROC    NEAR
                mov     ax, ERROR_RECORD
                call    io_fail
record_too_long ENDP

; Puts CX blanks (CX may be 0). Changes AX, BX, CX.
rec_put_blanks  PROC    NEAR
                mov     al, ' '
rec_put_blanks  ENDP                    ; and on into rec_put_fill

; Puts CX characters AL (CX may be 0). Changes AX, BX, CX.
rec_put_fill    PROC    NEAR
                jcxz    fill_done
                push    es
                push    di
                push    ax
                call    rec_room
                pop     ax
                rep     stosb
                pop     di
                pop     es
fill_done:
                ret
rec_put_fill    ENDP

; Puts the CX characters at DS:SI (CX may be 0). Changes AX, BX, CX, SI.
rec_put_text    PROC    NEAR
                jcxz    text_done
                push    es
                push    di
                call    rec_room
                rep     movsb
                pop     di
                pop     es
text_done:
                ret
rec_put_text    ENDP

; Room for CX characters (not 0) at rec_pos: DI = where they go, ES = DS, the gap
; before them blanks, rec_pos and rec_length moved past them. Keeps CX, SI; changes AX,
; BX.
rec_room        PROC    NEAR
                push    ds
                pop     es
                mov     bx, rec_pos
                mov     ax, bx
                add     ax, cx
                jc      record_too_long
                cmp     ax, rec_limit
                ja      record_too_long
                mov     rec_pos, ax
                mov     di, rec_length
                cmp     ax, di
                jbe     room_within
                mov     rec_length, ax
room_within:
                cmp     bx, di
                jbe     room_no_gap
                push    cx
                mov     cx, bx
                sub     cx, di
                add     di, OFFSET DGROUP:rec_text
                mov     al, ' '
                rep     stosb
                pop     cx
room_no_gap:
                lea     di, rec_text[bx]
                ret
rec_room        ENDP

; The next record: a WRITE finishes the one it has built, a READ reads one.
rec_advance     PROC    NEAR
                cmp     io_statement, STATEMENT_READ
                jne     advance_write
                jmp     rec_read
advance_write:
                call    rec_emit
                jmp     rec_new
rec_advance     ENDP

; Writes the record built: to an internal file's next element, or to the handle.
rec_emit        PROC    NEAR
                push    si
                push    di
                cmp     io_unit_kind, UNIT_INTERNAL
                jne     emit_external
                cmp     rec_elements_left, 0
                jne     emit_internal
                call    io_end_of_file          ; no element left for it
emit_internal:
                dec     rec_elements_left
                les     di, rec_element
                mov     si, OFFSET DGROUP:rec_text
                mov     cx, rec_length
                rep     movsb
                mov     cx, io_internal_length
                sub     cx, rec_length
                mov     al, ' '
                rep     stosb
                mov     WORD PTR rec_element, di
                push    ds
                pop     es
                jmp     emit_done
emit_external:
                push    ds
                pop     es
                cmp     io_direct, 0
                je      emit_sequential
                ; A direct record: exactly RECL characters, blanks after the text.
                mov     di, OFFSET DGROUP:rec_text
                add     di, rec_length
                mov     cx, io_record_length
                sub     cx, rec_length
                mov     al, ' '
                rep     stosb
                mov     cx, io_record_length
                mov     dx, OFFSET DGROUP:rec_text
                mov     bx, io_handle
                mov     ah, 40h
                int     21h
                jc      emit_failed
                cmp     ax, cx
                jne     emit_failed
                call    next_direct_record
                jmp     emit_done
emit_sequential:
                mov     di, OFFSET DGROUP:rec_text
                mov     dx, di
                add     di, rec_length
                cmp     di, dx
                je      emit_line_end           ; an empty record: the line end only
                cmp     io_carriage, 0
                je      emit_line_end
                ; Carriage control: "0" a blank line first, "1" a form feed first, any
                ; other character nothing; the character itself is not written.
                mov     al, rec_text
                inc     dx
                cmp     al, '0'
                jne     emit_not_spaced
                mov     BYTE PTR rec_text-1, 0Dh
                mov     BYTE PTR rec_text, 0Ah
                sub     dx, 2
                jmp     emit_line_end
emit_not_spaced:
                cmp     al, '1'
                jne     emit_line_end
                mov     BYTE PTR rec_text, 0Ch
                dec     dx
emit_line_end:
                mov     al, 0Dh
                stosb
                mov     al, 0Ah
                stosb
                mov     cx, di
                sub     cx, dx
                mov     bx, io_handle
                mov     ah, 40h
                int     21h
                jc      emit_failed
                cmp     ax, cx
                jne     emit_failed
emit_done:
                pop     di
                pop     si
                ret
emit_failed:
                mov     ax, ERROR_WRITE
                call    io_fail
rec_emit        ENDP

; Reads the next record into rec_text: an internal file's next element, or the bytes
; of the handle up to LF (a CR before it dropped). The end of the file is the end of
; the bytes or a Ctrl-Z; a last line without LF is still a record.
rec_read        PROC    NEAR
                push    si
                push    di
                xor     ax, ax
                mov     rec_pos, ax
                mov     rec_length, ax
                mov     di, OFFSET DGROUP:rec_text
                cmp     io_unit_kind, UNIT_INTERNAL
                jne     read_external
                cmp     rec_elements_left, 0
                jne     read_internal
                call    io_end_of_file
read_internal:
                dec     rec_elements_left
                push    ds
                mov     cx, rec_limit
                mov     rec_length, cx
                mov     ax, io_internal_length
                lds     si, rec_element
                rep     movsb
                pop     ds
                add     WORD PTR rec_element, ax
                jmp     read_done
read_external:
                cmp     io_direct, 0
                je      read_sequential
                ; A direct record: RECL bytes; none at all: the record is not there.
                mov     cx, io_record_length
                mov     dx, OFFSET DGROUP:rec_text
                mov     bx, io_handle
                mov     ah, 3Fh
                int     21h
                jc      read_failed
                or      ax, ax
                jz      read_no_record
                mov     rec_length, ax
                call    next_direct_record
                jmp     read_done
read_no_record:
                mov     ax, ERROR_RECORD_NUMBER
                call    io_fail
read_failed:
                mov     ax, ERROR_READ
                call    io_fail
read_sequential:
                call    input_slot              ; BX
                mov     si, [bx+SLOT_NEXT]
                xor     dx, dx                  ; 1 once a byte of the record came
read_byte:
                cmp     si, [bx+SLOT_END]
                jb      read_buffered
                call    fill_input
                jnc     read_byte
                or      dx, dx                  ; no more bytes
                jnz     read_record_ends
                call    io_end_of_file
read_buffered:
                ; The slot's bytes up to its next LF or Ctrl-Z, at once.
                mov     dx, 1
                push    ds
                pop     es
                push    di
                mov     di, si
                mov     cx, [bx+SLOT_END]
                sub     cx, si
                mov     al, 0Ah
                repne   scasb
                jne     read_no_line_end
                dec     di                      ; at the LF
read_no_line_end:
                mov     cx, di
                sub     cx, si
                mov     di, si
                jcxz    read_scanned
                mov     al, CONTROL_Z
                repne   scasb
                jne     read_scanned
                dec     di                      ; at the Ctrl-Z
read_scanned:
                mov     cx, di
                sub     cx, si                  ; the bytes of the record
                pop     di
                mov     ax, OFFSET DGROUP:rec_text + RECORD_MAX
                sub     ax, di                  ; the room left
                cmp     cx, ax
                ja      read_chunk_too_long
                rep     movsb
                cmp     si, [bx+SLOT_END]
                jae     read_byte               ; the slot is used up: more bytes
                lodsb
                cmp     al, 0Ah
                je      read_line_ends
read_control_z:
                dec     si                      ; it stays: the next READ finds the end
                mov     [bx+SLOT_NEXT], si
                cmp     di, OFFSET DGROUP:rec_text
                jne     read_record_ends
                call    io_end_of_file
read_line_ends:
                cmp     di, OFFSET DGROUP:rec_text
                je      read_record_ends
                cmp     BYTE PTR [di-1], 0Dh
                jne     read_record_ends
                dec     di
read_record_ends:
                mov     [bx+SLOT_NEXT], si
                sub     di, OFFSET DGROUP:rec_text
                mov     rec_length, di
read_done:
                mov     ax, rec_length          ; an internal record's limit: its length
                mov     rec_limit, ax
                pop     di
                pop     si
                ret
read_chunk_too_long:
                add     si, ax                  ; past the byte that found no room
                inc     si
read_too_long:
                mov     [bx+SLOT_NEXT], si
                mov     ax, ERROR_RECORD
                call    io_fail
rec_read        ENDP

; BX = the input slot of io_handle, emptied when it held another handle's bytes.
input_slot      PROC    NEAR
                mov     bx, OFFSET DGROUP:console_slot
                cmp     io_handle, 0
                je      slot_chosen
                mov     bx, OFFSET DGROUP:file_slot
slot_chosen:
                mov     ax, io_handle
                inc     ax
                cmp     ax, [bx+SLOT_HANDLE]
                je      slot_done
                mov     [bx+SLOT_HANDLE], ax
                lea     ax, [bx+SLOT_BYTES]
                mov     [bx+SLOT_NEXT], ax
                mov     [bx+SLOT_END], ax
slot_done:
                ret
input_slot      ENDP

; Refills the slot at BX from io_handle (SI = its first byte afterwards). Carry set at
; the end of the file.
fill_input      PROC    NEAR
                push    bx
                push    cx
                push    dx
                lea     dx, [bx+SLOT_BYTES]
                mov     si, dx
                mov     [bx+SLOT_NEXT], si
                mov     [bx+SLOT_END], si
                mov     bx, io_handle
                mov     cx, INPUT_ROOM
                mov     ah, 3Fh
                int     21h
                pop     dx
                pop     cx
                pop     bx
                jc      fill_failed
                add     [bx+SLOT_END], ax
                cmp     ax, 1                   ; carry: no byte came
                ret
fill_failed:
                mov     ax, ERROR_READ
                call    io_fail
fill_input      ENDP

; The bytes a file's slot has read ahead go back to the file: its position is then just
; after the last record read.
rec_give_back   PROC    NEAR
                push    bx
                mov     bx, OFFSET DGROUP:file_slot
                mov     ax, [bx+SLOT_HANDLE]
                or      ax, ax
                jz      give_back_done
                mov     WORD PTR [bx+SLOT_HANDLE], 0
                mov     dx, [bx+SLOT_NEXT]
                sub     dx, [bx+SLOT_END]       ; minus the bytes left
                jz      give_back_done
                mov     cx, -1
                dec     ax
                mov     bx, ax
                mov     ax, 4201h
                int     21h
give_back_done:
                pop     bx
                ret
rec_give_back   ENDP

; A direct unit's next record number, one more.
next_direct_record PROC NEAR
                mov     bx, io_entry
                add     WORD PTR [bx+8], 1
                adc     WORD PTR [bx+10], 0
                ret
next_direct_record ENDP

FRT_TEXT        ENDS
                END
