        TITLE   one routine and its data
DATA    SEGMENT WORD PUBLIC 'DATA'
MSG     DB      'done', 13, 10, '$'
TABLE   DW      4 DUP (0), OFFSET MSG
DATA    ENDS
DGROUP  GROUP   DATA
CODE    SEGMENT BYTE PUBLIC 'CODE'
        ASSUME  CS:CODE, DS:DGROUP
        EXTRN   HELPER:FAR
        PUBLIC  ISUM
ISUM    PROC    FAR
        PUSH    BP
        MOV     BP, SP
        LES     BX, DWORD PTR [BP+6]
        MOV     AX, ES:[BX]
        ADD     AX, TABLE[2]
        FLD     DWORD PTR [BX+4]
        FSTP    QWORD PTR [BP-8]
        CALL    HELPER
@@:     LOOP    @B
        POP     BP
        RET     4
ISUM    ENDP
CODE    ENDS
        END
