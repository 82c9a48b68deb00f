; Macros, repetitions and text equates for the fuzzer to start from.
SAVE    MACRO   r1, r2
        LOCAL   skip
        PUSH    r1
        PUSH    r2              ;; not kept
        JMP     SHORT skip
skip:   NOP
        ENDM
FILL    MACRO   n
  IF n
        DB      n
        FILL    %n-1
  ELSE
        EXITM
  ENDIF
        ENDM
JIF     MACRO   cc, to
        J&cc    to
        ENDM
MSG     MACRO   t
        DB      '&t&', 0
        ENDM
REG     EQU     <AX>
R2      CATSTR  <B>, <X>
PART    SUBSTR  <XCXY>, 2, 2
AT      INSTR   <ABCABC>, <C>
LEN     SIZESTR <HELLO>
CODE    SEGMENT BYTE PUBLIC 'CODE'
        ASSUME  CS:CODE
start:  SAVE    AX, BX
        SAVE    <CX>, DX
        FILL    3
        REPT    2
        NOP
        ENDM
        IRP     r, <SI, DI, <BP>>
        PUSH    r
        ENDM
        IRPC    c, 12
        DB      c&0
        ENDM
        MOV     REG, R2
        INC     PART
        DB      AT, LEN
        MSG     <a!>b>
        JIF     Z, start
        .LALL
        SAVE    AX, BX
        .SALL
        PURGE   SAVE, FILL
CODE    ENDS
        END     start
