; FORTRAN run-time: the STOP statement.

                TITLE   FORTRAN run-time STOP
                .8086

FRT_TEXT        SEGMENT WORD PUBLIC 'CODE'
FRT_TEXT        ENDS
CONST           SEGMENT WORD PUBLIC 'CONST'
CONST           ENDS
DGROUP          GROUP   CONST

                ASSUME  CS:FRT_TEXT, DS:DGROUP
                PUBLIC  FRTSTOP
                EXTRN   FRTEXIT:FAR

CONST           SEGMENT
stop_word       DB      'STOP '
line_end        DB      13, 10
CONST           ENDS

FRT_TEXT        SEGMENT

; FRTSTOP(status, text): ends the program with the exit status `status` (a word, the
; low byte counts). Arguments pushed in this order: the status word, the segment and
; offset of the text, the text's length. A text of length 0 writes nothing; any other
; is written to the standard error handle as "STOP text" and CR LF. Never returns.
FRTSTOP         PROC    FAR
                push    bp
                mov     bp, sp
                ; [bp+6] length, [bp+8] offset, [bp+10] segment, [bp+12] status
                mov     cx, [bp+6]
                jcxz    st_exit
                mov     dx, OFFSET DGROUP:stop_word
                mov     cx, 5
                call    write_error
                push    ds
                lds     dx, DWORD PTR [bp+8]
                mov     cx, [bp+6]
                call    write_error
                pop     ds
                mov     dx, OFFSET DGROUP:line_end
                mov     cx, 2
                call    write_error
st_exit:
                mov     ax, [bp+12]
                call    FRTEXIT
FRTSTOP         ENDP

; CX bytes at DS:DX to handle 2; a failed write is let be, the program ends anyway.
write_error     PROC    NEAR
                mov     bx, 2
                mov     ah, 40h
                int     21h
                ret
write_error     ENDP

FRT_TEXT        ENDS
                END
