; INCLUDE of a seed file, found through the fuzzer's include path.
        INCLUDE defs.inc
CODE    SEGMENT BYTE PUBLIC 'CODE'
        ASSUME  CS:CODE
start:  PAIR    AX, BX
        INC     WIDTH1 [BX]
        INCLUDE defs.inc
        INCLUDE missing.inc
CODE    ENDS
        END     start
