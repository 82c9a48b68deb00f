; FORTRAN run-time input/output: reading values.

                TITLE   FORTRAN run-time input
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

                PUBLIC  in_field, list_read_begin, list_read_item

ERROR_SPECIFIER EQU     19

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   io_fail:NEAR

; Not written yet: a READ statement is refused.
in_field        PROC    NEAR
list_read_begin LABEL   NEAR
list_read_item  LABEL   NEAR
                mov     ax, ERROR_SPECIFIER
                call    io_fail
in_field        ENDP

FRT_TEXT        ENDS
                END
