; The guest side of the formatted input/output benchmark: WRITE(7,'(5E15.7)') of five
; REAL values per record, RECORDS records (a little over 1 MB with CR LF), then REWIND
; and READ of every record back, then CLOSE with STATUS='DELETE'. Each value written is
; different (the low bits of its mantissa change with the record). Exit status 0 when
; every statement succeeded and the last record read back prints as the last one
; written (E15.7 keeps seven digits, so the bits read back may differ).
                .8086
FRT_TEXT        SEGMENT WORD PUBLIC 'CODE'
FRT_TEXT        ENDS
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
_BSS            SEGMENT WORD PUBLIC 'BSS'
_BSS            ENDS
DGROUP          GROUP   _DATA, _BSS

RECORDS         EQU     13618           ; 13618 * 77 bytes = 1 048 586

_DATA           SEGMENT
unit_7          DD      7
file_name       DB      'BENCH.DAT'
format_text     DB      '(5E15.7)'
status_delete   DB      'DELETE'
; 3.14159274, -2.5, 1.0E-5, 123456.0, 6.02E23 (REAL bits, low word first)
values          DW      0FDBh, 4049h, 0000h, 0C020h, 0C5ACh, 3727h, 2400h, 47F1h
                DW      0F4F9h, 66FEh
open_block      DB      3, 0, 0, 2
                DB      1, 0
                DW      OFFSET DGROUP:unit_7, SEG unit_7, 4, 1
                DB      5, 0
                DW      OFFSET DGROUP:file_name, SEG file_name, 9, 1
write_block     DB      2, 0, 0, 2
                DB      1, 0
                DW      OFFSET DGROUP:unit_7, SEG unit_7, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:format_text, SEG format_text, 8, 1
read_block      DB      1, 0, 0, 2
                DB      1, 0
                DW      OFFSET DGROUP:unit_7, SEG unit_7, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:format_text, SEG format_text, 8, 1
rewind_block    DB      6, 0, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:unit_7, SEG unit_7, 4, 1
text_block      DB      2, 0, 0, 2              ; WRITE(text,'(5E15.7)')
                DB      2, 0
text_block_at   DW      0, SEG written_text, 75, 1
                DB      3, 0
                DW      OFFSET DGROUP:format_text, SEG format_text, 8, 1
close_block     DB      4, 0, 0, 2
                DB      1, 0
                DW      OFFSET DGROUP:unit_7, SEG unit_7, 4, 1
                DB      6, 0
                DW      OFFSET DGROUP:status_delete, SEG status_delete, 6, 1
_DATA           ENDS

_BSS            SEGMENT
written         DW      10 DUP (?)      ; the five values of the record
read_back       DW      10 DUP (?)
records_left    DW      ?
failed          DW      ?
written_text    DB      75 DUP (?)
read_text       DB      75 DUP (?)
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   FRTIOBEG:FAR, FRTIOITM:FAR, FRTIOEND:FAR, FRTIOAUX:FAR
                PUBLIC  main

main            PROC    FAR
                push    bp
                mov     bp, sp
                push    si
                push    di
                mov     failed, 0
                mov     ax, OFFSET DGROUP:open_block
                call    auxiliary
                mov     records_left, RECORDS
write_next:
                ; The record's values: the constants with the record number in their
                ; low mantissa bits.
                push    ds
                pop     es
                mov     si, OFFSET DGROUP:values
                mov     di, OFFSET DGROUP:written
                mov     cx, 5
                mov     dx, records_left
make_value:
                lodsw
                xor     ax, dx
                stosw
                movsw
                loop    make_value
                mov     ax, OFFSET DGROUP:write_block
                mov     bx, OFFSET DGROUP:written
                call    transfer
                dec     records_left
                jnz     write_next
                mov     ax, OFFSET DGROUP:rewind_block
                call    auxiliary
                mov     records_left, RECORDS
read_next:
                mov     ax, OFFSET DGROUP:read_block
                mov     bx, OFFSET DGROUP:read_back
                call    transfer
                dec     records_left
                jnz     read_next
                ; The last record read prints as the last written.
                mov     text_block_at, OFFSET DGROUP:written_text
                mov     ax, OFFSET DGROUP:text_block
                mov     bx, OFFSET DGROUP:written
                call    transfer
                mov     text_block_at, OFFSET DGROUP:read_text
                mov     ax, OFFSET DGROUP:text_block
                mov     bx, OFFSET DGROUP:read_back
                call    transfer
                push    ds
                pop     es
                mov     si, OFFSET DGROUP:written_text
                mov     di, OFFSET DGROUP:read_text
                mov     cx, 75
                repe    cmpsb
                je      compared
                mov     failed, 1
compared:
                mov     ax, OFFSET DGROUP:close_block
                call    auxiliary
                mov     ax, failed
                pop     di
                pop     si
                pop     bp
                retf
main            ENDP

; FRTIOAUX(the block at AX); a status other than 0 marks the run failed.
auxiliary       PROC    NEAR
                push    ds
                push    ax
                call    FRTIOAUX
                or      ax, ax
                jz      auxiliary_done
                mov     failed, 1
auxiliary_done:
                ret
auxiliary       ENDP

; The statement at AX with five REAL items at BX.
transfer        PROC    NEAR
                push    bx
                push    ds
                push    ax
                call    FRTIOBEG
                pop     bx
                push    ds
                push    bx
                mov     ax, 3
                push    ax
                mov     ax, 4
                push    ax
                mov     ax, 5
                push    ax
                call    FRTIOITM
                call    FRTIOEND
                or      ax, ax
                jz      transfer_done
                mov     failed, 1
transfer_done:
                ret
transfer        ENDP

FRT_TEXT        ENDS
                END
