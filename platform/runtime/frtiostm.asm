; FORTRAN run-time input/output: the data transfer statement.
;
; A READ, WRITE or PRINT statement arrives as FRTIOBEG (its control block), FRTIOITM
; once per item and FRTIOEND. This module reads the control block, keeps the state of
; the statement between those calls, hands every element of an item to the transfer of
; the statement's form and carries a failure either to the statement's status (when ERR=,
; END= or IOSTAT= covers it) or to a run-time error message.
;
; A failure deep inside a transfer comes here through io_fail: the stack is cut back to
; the frame of the entry that is running and that entry returns at once, so no module
; below has to pass the failure up by hand.

                TITLE   FORTRAN run-time input/output statements
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  FRTIOBEG, FRTIOITM, FRTIOEND
                PUBLIC  io_fail, io_end_of_file, io_statement_entry
                PUBLIC  io_statement, io_form, io_flags, io_status, io_skipping
                PUBLIC  io_unit, io_unit_kind, io_handle, io_carriage, io_blank_zero
                PUBLIC  io_internal, io_internal_count, io_internal_length
                PUBLIC  io_format, io_format_length, io_record_number, io_has_record
                PUBLIC  io_item, io_item_type, io_item_length

STATEMENT_READ  EQU     1
STATEMENT_WRITE EQU     2
FORM_FORMATTED  EQU     0
FORM_LIST       EQU     1
FORM_UNFORMATTED EQU    2
FLAG_ERR        EQU     1
FLAG_END        EQU     2
FLAG_IOSTAT     EQU     4
SPEC_UNIT       EQU     1
SPEC_INTERNAL   EQU     2
SPEC_FORMAT     EQU     3
SPEC_RECORD     EQU     4
UNIT_ASTERISK   EQU     0               ; io_unit_kind values
UNIT_NUMBER     EQU     1
UNIT_INTERNAL   EQU     2
ERROR_FORMAT    EQU     2
ERROR_UNIT      EQU     5
ERROR_END_OF_FILE EQU   12
ERROR_SPECIFIER EQU     19

_BSS            SEGMENT
io_statement    DB      ?               ; 1 READ, 2 WRITE
io_form         DB      ?               ; 0 formatted, 1 list-directed, 2 unformatted
io_flags        DB      ?               ; bit 0 ERR=, bit 1 END=, bit 2 IOSTAT=
io_skipping     DB      ?               ; 1 once the statement has failed
io_carriage     DB      ?               ; 1: the record's first character is carriage control
io_unit_kind    DB      ?
io_has_record   DB      ?               ; REC= given
io_blank_zero   DB      ?               ; the unit's BLANK=: 1 for ZERO
io_status       DW      ?               ; 0, -1 at end of file, or an error number
io_unit         DW      ?               ; the unit number (UNIT_NUMBER)
io_handle       DW      ?               ; the MS-DOS handle of an external unit
io_internal     DD      ?               ; an internal file: its first element
io_internal_length DW   ?
io_internal_count DW    ?
io_format       DD      ?               ; the format text
io_format_length DW     ?               ; its length in characters
io_record_number DD     ?
io_item         DD      ?               ; the element being transferred
io_item_type    DW      ?
io_item_length  DW      ?
io_entry_frame  DW      ?               ; SP of the running entry, for io_fail
io_entry_exit   DW      ?               ; where that entry returns
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   io_message:NEAR, unit_connect:NEAR
                EXTRN   xfer_begin:NEAR, xfer_item:NEAR, xfer_end:NEAR
                EXTRN   list_begin:NEAR, list_item:NEAR, list_end:NEAR
                EXTRN   unf_begin:NEAR, unf_item:NEAR, unf_end:NEAR, unit_finish:NEAR
                EXTRN   io_entry:WORD

; FRTIOBEG(control block): begins a data transfer statement. Removes 4 bytes.
FRTIOBEG        PROC    FAR
                push    bp
                mov     bp, sp
                push    si
                push    di
                push    ds
                mov     ax, OFFSET begin_exit
                call    io_statement_entry
                xor     ax, ax
                mov     io_carriage, al
                mov     io_has_record, al
                mov     io_blank_zero, al
                mov     io_unit_kind, UNIT_ASTERISK
                mov     io_format_length, ax
                les     bx, [bp+6]
                mov     al, es:[bx]
                mov     io_statement, al
                mov     al, es:[bx+1]
                mov     io_form, al
                mov     al, es:[bx+2]
                mov     io_flags, al
                mov     cl, es:[bx+3]
                xor     ch, ch
                add     bx, 4
                jcxz    specifiers_read
next_specifier:
                call    read_specifier
                add     bx, 10
                loop    next_specifier
specifiers_read:
                push    ds
                pop     es
                call    unit_connect            ; the unit's handle and record limits
                mov     al, io_form
                cmp     al, FORM_FORMATTED
                jne     begin_not_formatted
                cmp     io_format_length, 0
                jne     begin_formatted
                mov     ax, ERROR_FORMAT
                call    io_fail
begin_formatted:
                call    xfer_begin
                jmp     begin_exit
begin_not_formatted:
                cmp     al, FORM_LIST
                jne     begin_unformatted
                call    list_begin
                jmp     begin_exit
begin_unformatted:
                cmp     al, FORM_UNFORMATTED
                jne     begin_refused
                call    unf_begin
                jmp     begin_exit
begin_refused:
                mov     ax, ERROR_SPECIFIER
                call    io_fail
begin_exit:
                pop     ds
                pop     di
                pop     si
                pop     bp
                retf    4
FRTIOBEG        ENDP

; One specifier at ES:BX: code, 0, far address, length, count.
read_specifier  PROC    NEAR
                mov     al, es:[bx]
                cmp     al, SPEC_UNIT
                jne     not_unit
                push    es
                push    bx
                mov     dx, es:[bx+6]           ; its length: 2 or 4
                les     bx, es:[bx+2]
                mov     ax, es:[bx]
                cmp     dx, 2
                je      unit_word
                ; An INTEGER unit: its high word must be the low word's sign.
                cwd
                cmp     dx, es:[bx+2]
                je      unit_word
                mov     ax, 0FFFFh              ; no such unit
unit_word:
                mov     io_unit, ax
                mov     io_unit_kind, UNIT_NUMBER
                pop     bx
                pop     es
                ret
not_unit:
                cmp     al, SPEC_INTERNAL
                jne     not_internal
                mov     ax, es:[bx+2]
                mov     WORD PTR io_internal, ax
                mov     ax, es:[bx+4]
                mov     WORD PTR io_internal+2, ax
                mov     ax, es:[bx+6]
                mov     io_internal_length, ax
                mov     ax, es:[bx+8]
                mov     io_internal_count, ax
                mov     io_unit_kind, UNIT_INTERNAL
                ret
not_internal:
                cmp     al, SPEC_FORMAT
                jne     not_format
                mov     ax, es:[bx+2]
                mov     WORD PTR io_format, ax
                mov     ax, es:[bx+4]
                mov     WORD PTR io_format+2, ax
                mov     ax, es:[bx+6]           ; element length times count
                mul     WORD PTR es:[bx+8]
                or      dx, dx
                jz      format_sized
                mov     ax, 0FFFFh
format_sized:
                mov     io_format_length, ax
                ret
not_format:
                cmp     al, SPEC_RECORD
                jne     not_record
                push    es
                push    bx
                les     bx, es:[bx+2]
                mov     ax, es:[bx]
                mov     dx, es:[bx+2]
                mov     WORD PTR io_record_number, ax
                mov     WORD PTR io_record_number+2, dx
                mov     io_has_record, 1
                pop     bx
                pop     es
not_record:
                ret
read_specifier  ENDP

; FRTIOITM(address, type, element length, count): one item of the list. Removes 10
; bytes. Arguments from [bp+6]: count, length, type, offset, segment.
FRTIOITM        PROC    FAR
                push    bp
                mov     bp, sp
                push    si
                push    di
                push    ds
                mov     ax, OFFSET item_exit
                call    io_entry_start
                cmp     io_skipping, 0
                jne     item_exit
                mov     ax, [bp+10]
                mov     io_item_type, ax
                mov     ax, [bp+8]
                mov     io_item_length, ax
                mov     ax, [bp+12]
                mov     WORD PTR io_item, ax
                mov     ax, [bp+14]
                mov     WORD PTR io_item+2, ax
                mov     cx, [bp+6]
                jcxz    item_exit
                cmp     io_form, FORM_UNFORMATTED
                jne     item_element
                mov     ax, cx                  ; unformatted: every element at once
                mul     io_item_length
                mov     cx, ax
                call    unf_item
                jmp     item_exit
item_element:
                push    cx
                cmp     io_form, FORM_LIST
                je      item_listed
                call    xfer_item
                jmp     item_next
item_listed:
                call    list_item
item_next:
                pop     cx
                mov     ax, io_item_length
                add     WORD PTR io_item, ax
                loop    item_element
item_exit:
                pop     ds
                pop     di
                pop     si
                pop     bp
                retf    10
FRTIOITM        ENDP

; FRTIOEND: finishes the statement; DX:AX = its status.
FRTIOEND        PROC    FAR
                push    bp
                mov     bp, sp
                push    si
                push    di
                push    ds
                mov     ax, OFFSET end_exit
                call    io_entry_start
                cmp     io_skipping, 0
                jne     end_finish
                cmp     io_form, FORM_LIST
                je      end_listed
                cmp     io_form, FORM_UNFORMATTED
                je      end_unformatted
                call    xfer_end
                jmp     end_finish
end_unformatted:
                call    unf_end
                jmp     end_finish
end_listed:
                call    list_end
end_finish:
                ; A failure in the unit's own finishing returns here again: it is done once.
                mov     io_entry_exit, OFFSET end_exit
                call    unit_finish
end_exit:
                mov     ax, io_status
                cwd
                pop     ds
                pop     di
                pop     si
                pop     bp
                retf
FRTIOEND        ENDP

; The start of an entry that begins a statement (FRTIOBEG, FRTIOAUX), as io_entry_start
; below, into which it runs on: the statement has no status, no failure and no unit
; entry yet.
io_statement_entry PROC NEAR
                mov     dx, DGROUP
                mov     ds, dx
                xor     dx, dx
                mov     io_status, dx
                mov     io_skipping, dl
                mov     io_entry, dx
io_statement_entry ENDP

; The start of every entry, called right after it has pushed BP, SI, DI and DS, with
; AX = where the entry returns when its statement fails (io_fail cuts the stack back to
; the entry's frame, right below those pushes). Sets DS = ES = DGROUP and clears DF;
; changes DX.
io_entry_start  PROC    NEAR
                mov     dx, DGROUP
                mov     ds, dx
                mov     es, dx
                cld
                mov     io_entry_exit, ax
                mov     dx, sp
                add     dx, 2                   ; the entry's SP, without this call's return
                mov     io_entry_frame, dx
                ret
io_entry_start  ENDP

; The end of the file was reached. Never returns.
io_end_of_file  PROC    NEAR
                mov     ax, ERROR_END_OF_FILE
                test    io_flags, FLAG_END OR FLAG_IOSTAT
                jz      fail_message
                mov     io_status, 0FFFFh
                jmp     fail_unwind
io_end_of_file  ENDP

; AX = run-time error number: the statement has failed. With ERR= or IOSTAT= the status
; is kept and the running entry returns at once; otherwise the message ends the program.
; Never returns.
io_fail         PROC    NEAR
                test    io_flags, FLAG_ERR OR FLAG_IOSTAT
                jz      fail_message
                mov     io_status, ax
fail_unwind:
                mov     io_skipping, 1
                mov     sp, io_entry_frame
                jmp     WORD PTR io_entry_exit
fail_message:
                call    io_message
io_fail         ENDP

FRT_TEXT        ENDS
                END
