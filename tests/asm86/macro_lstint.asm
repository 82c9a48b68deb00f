; The statement table of tests/runtime/programs/lstint.asm, written with macros: the
; rows, the items and the control blocks each come from one macro, the long array
; from a repetition. It must assemble to the same object as the hand-written table.
                .8086
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
DGROUP          GROUP   _DATA

INT4            EQU     <DD>
INT2            EQU     <DW>
CHARS           EQU     <DB>

;; A row: an item (address, kind, size, count) or a control block (address, count).
ROW             MACRO   at, kind, size, count
                IFB     <size>
                DW      OFFSET DGROUP:at, kind
                ELSE
                DW      OFFSET DGROUP:at, kind, size, count
                ENDIF
                ENDM

;; An item's values, one data line each, under its label.
ITEMS           MACRO   var, type, values
var             LABEL   BYTE
                IRP     value, <values>
                type    value
                ENDM
                ENDM

CONTROL         MACRO   n
cb&n            DB      2, 1, 0, 0
                ENDM

_DATA           SEGMENT
                PUBLIC  statements
statements      LABEL   WORD
                IRP     r, <<cb1, 3>, <v1, 2, 4, 1>, <v2, 1, 2, 1>, <v3, 7, 4, 1>, <cb2, 6>>
                ROW     r
                ENDM
                IRP     r, <<v4, 8, 1, 1>, <v5, 8, 2, 1>, <v6, 2, 4, 1>, <v7, 8, 1, 1>>
                ROW     r
                ENDM
                IRP     r, <<v8, 7, 4, 1>, <v9, 8, 1, 1>, <cb3, 1>, <v10, 2, 4, 30>, <cb4, 2>>
                ROW     r
                ENDM
                IRP     r, <<v11, 2, 4, 2>, <v12, 1, 2, 2>, <cb5, 1>, <v13, 8, 5, 2>>
                ROW     r
                ENDM
                IRP     r, <<cb6, 0>, <cb7, 1>, <v14, 7, 4, 3>>
                ROW     r
                ENDM
                DW      0
                ITEMS   v1, INT4, 123
                ITEMS   v2, INT2, -7
                ITEMS   v3, INT4, 1
                CONTROL 1
                ITEMS   v4, CHARS, 'a'
                ITEMS   v5, CHARS, 'bc'
                ITEMS   v6, INT4, 123
                ITEMS   v7, CHARS, 'x'
                ITEMS   v8, INT4, 0
                ITEMS   v9, CHARS, 'y'
                CONTROL %1+1
v10             LABEL   BYTE
N               =       0
                REPT    30
N               =       N + 1
                INT4    N
                ENDM
                CONTROL 3
                ITEMS   v11, INT4, <-2147483647, 0>
                ITEMS   v12, INT2, <32767, -32768>
                CONTROL 4
                ITEMS   v13, CHARS, <'hello', 'world'>
                IRPC    n, 56
                CONTROL n
                ENDM
                ITEMS   v14, INT4, <1, 0, 1>
                CONTROL 7
_DATA           ENDS
                END
