; Never ends: for instruction budgets.
        .8086
_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT
start:  jmp     start
_TEXT   ENDS
STACK   SEGMENT PARA STACK 'STACK'
        DB      64 DUP (?)
STACK   ENDS
        END     start
