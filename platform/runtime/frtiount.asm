; FORTRAN run-time input/output: units and their connections.
;
; A unit connected by OPEN has an entry in unit_table: its number, MS-DOS handle, form,
; access, record length and file name. Units not in the table: 5 is standard input
; (handle 0), 6 standard output (handle 1), 0 standard error (handle 2), and the
; asterisk unit reads 0 and writes 1; formatted records written to 6 and the asterisk
; unit are printed with their first character as carriage control. Any other unit is
; connected on its first use to the file FORT.<n>, sequential, with the statement's form.

                TITLE   FORTRAN run-time input/output units
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  unit_connect, unit_file_name, unit_finish, unit_find, unit_free
                PUBLIC  unit_table, io_entry, io_direct, io_record_length, io_unformatted

STATEMENT_READ  EQU     1
STATEMENT_WRITE EQU     2
FORM_FORMATTED  EQU     0
FORM_UNFORMATTED EQU    2
UNIT_ASTERISK   EQU     0
UNIT_NUMBER     EQU     1
UNIT_INTERNAL   EQU     2
UNIT_ERROR      EQU     0
UNIT_INPUT      EQU     5
UNIT_OUTPUT     EQU     6
UNIT_LAST       EQU     32767
ERROR_UNIT      EQU     5
ERROR_RECORD_NUMBER EQU 22
ERROR_MISMATCH  EQU     23
ERROR_BAD_UNIT  EQU     25
ERROR_POSITION  EQU     26
; An entry of unit_table.
U_NUMBER        EQU     0               ; word
U_HANDLE        EQU     2               ; word
U_FLAGS         EQU     4               ; word, the UF_ bits
U_RECL          EQU     6               ; word: the record length of a direct unit
U_NEXTREC       EQU     8               ; dword: the next record of a direct unit
U_NAME          EQU     12              ; the file's name, zero-ended
NAME_ROOM       EQU     80
ENTRY_SIZE      EQU     92
UNIT_COUNT      EQU     16
UF_USED         EQU     1
UF_UNFORMATTED  EQU     2
UF_DIRECT       EQU     4
UF_BLANK_ZERO   EQU     8
UF_SCRATCH      EQU     16
UF_TRUNCATE     EQU     32              ; a WRITE must end the file after its record

_BSS            SEGMENT
unit_table      DB      UNIT_COUNT * ENTRY_SIZE DUP (?)
unit_table_end  LABEL   BYTE
io_entry        DW      ?               ; the statement's unit_table entry; 0: none
io_record_length DW     ?               ; a direct unit's records
io_direct       DB      ?               ; 1: direct access
io_unformatted  DB      ?               ; 1: unformatted
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   io_fail:NEAR, open_default:NEAR, rec_give_back:NEAR
                EXTRN   io_statement:BYTE, io_form:BYTE, io_unit_kind:BYTE, io_carriage:BYTE
                EXTRN   io_blank_zero:BYTE, io_has_record:BYTE
                EXTRN   io_unit:WORD, io_handle:WORD, io_record_number:DWORD

; BX = the entry of unit AX, carry set when it has none.
unit_find       PROC    NEAR
                mov     bx, OFFSET DGROUP:unit_table
find_next:
                test    WORD PTR [bx+U_FLAGS], UF_USED
                jz      find_skip
                cmp     [bx+U_NUMBER], ax
                je      find_done
find_skip:
                add     bx, ENTRY_SIZE
                cmp     bx, OFFSET DGROUP:unit_table_end
                jb      find_next
                stc
                ret
find_done:
                clc
                ret
unit_find       ENDP

; BX = a free entry, carry set when there is none.
unit_free       PROC    NEAR
                mov     bx, OFFSET DGROUP:unit_table
free_next:
                test    WORD PTR [bx+U_FLAGS], UF_USED
                jz      free_done
                add     bx, ENTRY_SIZE
                cmp     bx, OFFSET DGROUP:unit_table_end
                jb      free_next
                stc
                ret
free_done:
                clc
                ret
unit_free       ENDP

; Connects the statement to its unit: io_handle, io_carriage, io_blank_zero, io_entry,
; io_direct and io_record_length; a direct unit is positioned at its record.
unit_connect    PROC    NEAR
                xor     ax, ax
                mov     io_entry, ax
                mov     io_direct, al
                mov     io_unformatted, al
                cmp     io_form, FORM_UNFORMATTED
                jne     connect_form_known
                mov     io_unformatted, 1
connect_form_known:
                mov     al, io_unit_kind
                cmp     al, UNIT_INTERNAL
                jne     connect_external
                cmp     io_unformatted, 0
                jne     connect_mismatch
                ret
connect_external:
                cmp     al, UNIT_ASTERISK
                je      connect_standard
                mov     ax, io_unit
                or      ax, ax
                js      connect_bad_unit
                call    unit_find
                jnc     connect_entry
                cmp     ax, UNIT_INPUT
                je      connect_input
                cmp     ax, UNIT_OUTPUT
                je      connect_output
                cmp     ax, UNIT_ERROR
                je      connect_error_unit
                ; First use of a unit: FORT.<n>.
                call    open_default
                jmp     connect_entry
connect_bad_unit:
                mov     ax, ERROR_BAD_UNIT
                call    io_fail
connect_error_unit:
                cmp     io_statement, STATEMENT_READ
                je      connect_mismatch
                mov     io_handle, 2
                jmp     connect_no_record
connect_input:
                cmp     io_statement, STATEMENT_READ
                je      connect_standard
                jmp     connect_mismatch
connect_output:
                cmp     io_statement, STATEMENT_READ
                jne     connect_standard
connect_mismatch:
                mov     ax, ERROR_MISMATCH
                call    io_fail
connect_standard:
                cmp     io_unformatted, 0
                jne     connect_mismatch
                mov     io_handle, 0
                cmp     io_statement, STATEMENT_READ
                je      connect_no_record
                mov     io_handle, 1
                cmp     io_form, FORM_FORMATTED
                jne     connect_no_record
                mov     io_carriage, 1
connect_no_record:
                cmp     io_has_record, 0
                jne     connect_mismatch
                ret
connect_entry:
                mov     io_entry, bx
                mov     ax, [bx+U_HANDLE]
                mov     io_handle, ax
                mov     ax, [bx+U_FLAGS]
                test    ax, UF_BLANK_ZERO
                jz      connect_blank
                mov     io_blank_zero, 1
connect_blank:
                ; The statement's form must be the unit's.
                xor     dl, dl
                test    ax, UF_UNFORMATTED
                jz      connect_unit_form
                inc     dl
connect_unit_form:
                cmp     dl, io_unformatted
                jne     connect_mismatch
                test    ax, UF_DIRECT
                jnz     connect_direct
                cmp     io_has_record, 0
                jne     connect_mismatch
                ret
connect_direct:
                cmp     io_has_record, 0
                je      connect_mismatch
                mov     io_direct, 1
                mov     cx, [bx+U_RECL]
                mov     io_record_length, cx
                ; Record r (from 1) starts at (r - 1) * RECL.
                mov     ax, WORD PTR io_record_number
                mov     dx, WORD PTR io_record_number+2
                or      dx, dx
                jnz     connect_record_bad
                or      ax, ax
                jz      connect_record_bad
                mov     WORD PTR [bx+U_NEXTREC], ax
                mov     WORD PTR [bx+U_NEXTREC+2], 0
                dec     ax
                mul     cx
                mov     cx, dx
                mov     dx, ax
                mov     bx, io_handle
                mov     ax, 4200h
                int     21h
                jc      connect_seek_failed
                ret
connect_record_bad:
                mov     ax, ERROR_RECORD_NUMBER
                call    io_fail
connect_seek_failed:
                mov     ax, ERROR_POSITION
                call    io_fail
unit_connect    ENDP

; The statement's end, whatever happened in it: input read ahead from a file is given
; back, and a file written sequentially ends after the record written.
unit_finish     PROC    NEAR
                mov     bx, io_entry
                or      bx, bx
                jz      finish_done
                cmp     io_direct, 0
                jne     finish_done             ; rec_emit / rec_read count the records

                cmp     io_statement, STATEMENT_READ
                jne     finish_written
                call    rec_give_back
                or      WORD PTR [bx+U_FLAGS], UF_TRUNCATE
                ret
finish_written:
                test    WORD PTR [bx+U_FLAGS], UF_TRUNCATE
                jz      finish_done
                and     WORD PTR [bx+U_FLAGS], NOT UF_TRUNCATE
                push    bx
                mov     bx, io_handle
                xor     cx, cx
                mov     ah, 40h                 ; 0 bytes: the file ends here
                int     21h
                pop     bx
finish_done:
                ret
unit_finish     ENDP

; SI = the name of the file connected to the statement's unit (zero-ended, in DGROUP),
; 0 when it has none.
unit_file_name  PROC    NEAR
                xor     si, si
                mov     bx, io_entry
                or      bx, bx
                jz      name_done
                lea     si, [bx+U_NAME]
                cmp     BYTE PTR [si], 0
                jne     name_done
                xor     si, si
name_done:
                ret
unit_file_name  ENDP

FRT_TEXT        ENDS
                END
