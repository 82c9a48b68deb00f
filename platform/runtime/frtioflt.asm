; FORTRAN run-time input/output: writing REAL and DOUBLE PRECISION values.

                TITLE   FORTRAN run-time real output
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

                PUBLIC  out_real, list_real

ERROR_MISMATCH  EQU     10

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   io_fail:NEAR

; Not written yet: a REAL value is refused as not matching its descriptor.
out_real        PROC    NEAR
list_real       LABEL   NEAR
                mov     ax, ERROR_MISMATCH
                call    io_fail
out_real        ENDP

FRT_TEXT        ENDS
                END
