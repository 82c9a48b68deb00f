; FORTRAN run-time input/output: units and their connections.
;
; The asterisk unit and the preconnected units: 5 is standard input (handle 0), 6 is
; standard output (handle 1); formatted records written to either are printed with
; their first character as carriage control.

                TITLE   FORTRAN run-time input/output units
                .8086

FRT_TEXT        SEGMENT WORD PUBLIC 'CODE'
FRT_TEXT        ENDS
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
CONST           SEGMENT WORD PUBLIC 'CONST'
CONST           ENDS
_BSS            SEGMENT WORD PUBLIC 'BSS'
_BSS            ENDS
DGROUP          GROUP   _DATA, CONST, _BSS

                PUBLIC  unit_connect, unit_file_name

STATEMENT_READ  EQU     1
FORM_FORMATTED  EQU     0
UNIT_ASTERISK   EQU     0
UNIT_NUMBER     EQU     1
UNIT_INTERNAL   EQU     2
UNIT_INPUT      EQU     5
UNIT_OUTPUT     EQU     6
ERROR_UNIT      EQU     5
ERROR_MISMATCH  EQU     23

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   io_fail:NEAR
                EXTRN   io_statement:BYTE, io_form:BYTE, io_unit_kind:BYTE, io_carriage:BYTE
                EXTRN   io_unit:WORD, io_handle:WORD

; Connects the statement to its unit: io_handle, io_carriage.
unit_connect    PROC    NEAR
                mov     al, io_unit_kind
                cmp     al, UNIT_INTERNAL
                je      connect_done
                cmp     al, UNIT_ASTERISK
                je      connect_standard
                mov     ax, io_unit
                cmp     ax, UNIT_INPUT
                je      connect_input
                cmp     ax, UNIT_OUTPUT
                je      connect_output
                mov     ax, ERROR_UNIT
                call    io_fail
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
                mov     io_handle, 0
                cmp     io_statement, STATEMENT_READ
                je      connect_done
                mov     io_handle, 1
                cmp     io_form, FORM_FORMATTED
                jne     connect_done
                mov     io_carriage, 1
connect_done:
                ret
unit_connect    ENDP

; SI = the name of the file connected to the statement's unit (zero-ended, in DGROUP),
; 0 when it has none.
unit_file_name  PROC    NEAR
                xor     si, si
                ret
unit_file_name  ENDP

FRT_TEXT        ENDS
                END
