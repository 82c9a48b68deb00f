; FORTRAN run-time input/output: the unformatted transfer.
;
; The items' bytes as they lie in memory, in the layout gfortran writes: a sequential
; record is its length in 4 bytes, the bytes, and the length again; a direct record is
; RECL bytes, the bytes written followed by zeros. A READ takes the bytes in order; an
; item beyond the record's bytes is error 24, and the rest of a sequential record is
; skipped at the statement's end.

                TITLE   FORTRAN run-time unformatted transfer
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  unf_begin, unf_item, unf_end

STATEMENT_READ  EQU     1
ERROR_WRITE     EQU     3
ERROR_READ      EQU     20
ERROR_RECORD_NUMBER EQU 22
ERROR_FIT       EQU     24
ERROR_POSITION  EQU     26
ZERO_ROOM       EQU     64

CONST           SEGMENT
zeros           DB      ZERO_ROOM DUP (0)
CONST           ENDS

_BSS            SEGMENT
unf_header_at   DD      ?               ; a sequential WRITE: where its length goes
unf_count       DD      ?               ; bytes written or read
unf_left        DD      ?               ; a READ or a direct record: bytes left in it
unf_marker      DD      ?
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   io_fail:NEAR, io_end_of_file:NEAR
                EXTRN   io_statement:BYTE, io_direct:BYTE, io_handle:WORD
                EXTRN   io_record_length:WORD, io_item:DWORD
                EXTRN   io_entry:WORD

unf_begin       PROC    NEAR
                xor     ax, ax
                mov     WORD PTR unf_count, ax
                mov     WORD PTR unf_count+2, ax
                mov     ax, io_record_length
                mov     WORD PTR unf_left, ax
                mov     WORD PTR unf_left+2, 0
                cmp     io_direct, 0
                jne     begin_done
                cmp     io_statement, STATEMENT_READ
                je      begin_read
                ; WRITE: the length's place, filled in at the end.
                xor     cx, cx
                xor     dx, dx
                mov     ax, 4201h
                call    dos_handle
                mov     WORD PTR unf_header_at, ax
                mov     WORD PTR unf_header_at+2, dx
                mov     dx, OFFSET DGROUP:unf_count
                call    write_marker
begin_done:
                ret
begin_read:
                mov     dx, OFFSET DGROUP:unf_left
                mov     cx, 4
                mov     ah, 3Fh
                call    dos_handle
                or      ax, ax
                jnz     begin_header
                call    io_end_of_file
begin_header:
                cmp     ax, 4
                jne     begin_bad
                ret
begin_bad:
                mov     ax, ERROR_READ
                call    io_fail
unf_begin       ENDP

; INT 21h with BX = io_handle; a failure is error 26.
dos_handle      PROC    NEAR
                mov     bx, io_handle
                int     21h
                jc      handle_failed
                ret
handle_failed:
                mov     ax, ERROR_POSITION
                call    io_fail
dos_handle      ENDP

; Writes the 4 bytes at DX.
write_marker    PROC    NEAR
                mov     cx, 4
                mov     ah, 40h
                mov     bx, io_handle
                int     21h
                jc      marker_failed
                cmp     ax, 4
                jne     marker_failed
                ret
marker_failed:
                mov     ax, ERROR_WRITE
                call    io_fail
write_marker    ENDP

; CX = the bytes of the item (all its elements): transferred at once.
unf_item        PROC    NEAR
                jcxz    item_done
                ; A READ, or a direct record, has unf_left bytes for it.
                cmp     io_statement, STATEMENT_READ
                je      item_fits
                cmp     io_direct, 0
                je      item_room
item_fits:
                sub     WORD PTR unf_left, cx
                sbb     WORD PTR unf_left+2, 0
                jb      item_too_long
item_room:
                add     WORD PTR unf_count, cx
                adc     WORD PTR unf_count+2, 0
                mov     ah, 40h
                cmp     io_statement, STATEMENT_READ
                jne     item_transfer
                mov     ah, 3Fh
item_transfer:
                mov     bx, io_handle
                push    ds
                push    cx
                lds     dx, io_item
                int     21h
                pop     cx
                pop     ds
                jc      item_failed
                cmp     ax, cx
                jne     item_failed
item_done:
                ret
item_too_long:
                mov     ax, ERROR_FIT
                call    io_fail
item_failed:
                mov     ax, ERROR_WRITE
                cmp     io_statement, STATEMENT_READ
                jne     item_error
                mov     ax, ERROR_READ
item_error:
                call    io_fail
unf_item        ENDP

unf_end         PROC    NEAR
                cmp     io_direct, 0
                jne     end_direct
                cmp     io_statement, STATEMENT_READ
                je      end_read
                ; The length after the bytes and in its place before them.
                mov     dx, OFFSET DGROUP:unf_count
                call    write_marker
                mov     dx, WORD PTR unf_header_at
                mov     cx, WORD PTR unf_header_at+2
                mov     ax, 4200h
                call    dos_handle
                mov     dx, OFFSET DGROUP:unf_count
                call    write_marker
                ; Back to just after the record: its start, 8 and the bytes on.
                mov     dx, WORD PTR unf_header_at
                mov     cx, WORD PTR unf_header_at+2
                add     dx, 8
                adc     cx, 0
                add     dx, WORD PTR unf_count
                adc     cx, WORD PTR unf_count+2
                mov     ax, 4200h
                jmp     dos_handle
end_read:
                ; Past the rest of the record and its closing length.
                mov     dx, WORD PTR unf_left
                mov     cx, WORD PTR unf_left+2
                add     dx, 4
                adc     cx, 0
                mov     ax, 4201h
                jmp     dos_handle
end_direct:
                ; A READ or a WRITE moves on to the next record number; a WRITE fills its
                ; record with zeros.
                mov     bx, io_entry
                add     WORD PTR [bx+8], 1
                adc     WORD PTR [bx+10], 0
                cmp     io_statement, STATEMENT_READ
                je      end_done
end_zeros:
                mov     cx, WORD PTR unf_left
                jcxz    end_done
                cmp     cx, ZERO_ROOM
                jbe     end_zero_write
                mov     cx, ZERO_ROOM
end_zero_write:
                sub     WORD PTR unf_left, cx
                mov     dx, OFFSET DGROUP:zeros
                mov     ah, 40h
                call    dos_handle
                jmp     end_zeros
end_done:
                ret
unf_end         ENDP

FRT_TEXT        ENDS
                END
