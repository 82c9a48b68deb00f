; List-directed WRITE of INTEGER, LOGICAL and CHARACTER items.
; The statement table of a test program (see driver.asm); its FORTRAN twin is
; lstint.f, whose output gfortran prints for comparison.
                .8086
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
DGROUP          GROUP   _DATA

_DATA           SEGMENT
                PUBLIC  statements
statements      LABEL   WORD
                DW      OFFSET DGROUP:cb1, 3
                DW      OFFSET DGROUP:v1, 2, 4, 1
                DW      OFFSET DGROUP:v2, 1, 2, 1
                DW      OFFSET DGROUP:v3, 7, 4, 1
                DW      OFFSET DGROUP:cb2, 6
                DW      OFFSET DGROUP:v4, 8, 1, 1
                DW      OFFSET DGROUP:v5, 8, 2, 1
                DW      OFFSET DGROUP:v6, 2, 4, 1
                DW      OFFSET DGROUP:v7, 8, 1, 1
                DW      OFFSET DGROUP:v8, 7, 4, 1
                DW      OFFSET DGROUP:v9, 8, 1, 1
                DW      OFFSET DGROUP:cb3, 1
                DW      OFFSET DGROUP:v10, 2, 4, 30
                DW      OFFSET DGROUP:cb4, 2
                DW      OFFSET DGROUP:v11, 2, 4, 2
                DW      OFFSET DGROUP:v12, 1, 2, 2
                DW      OFFSET DGROUP:cb5, 1
                DW      OFFSET DGROUP:v13, 8, 5, 2
                DW      OFFSET DGROUP:cb6, 0
                DW      OFFSET DGROUP:cb7, 1
                DW      OFFSET DGROUP:v14, 7, 4, 3
                DW      0
v1              LABEL   BYTE
                DD      123
v2              LABEL   BYTE
                DW      -7
v3              LABEL   BYTE
                DD      1
cb1             DB      2, 1, 0, 0
v4              LABEL   BYTE
                DB      'a'
v5              LABEL   BYTE
                DB      'bc'
v6              LABEL   BYTE
                DD      123
v7              LABEL   BYTE
                DB      'x'
v8              LABEL   BYTE
                DD      0
v9              LABEL   BYTE
                DB      'y'
cb2             DB      2, 1, 0, 0
v10             LABEL   BYTE
                DD      1
                DD      2
                DD      3
                DD      4
                DD      5
                DD      6
                DD      7
                DD      8
                DD      9
                DD      10
                DD      11
                DD      12
                DD      13
                DD      14
                DD      15
                DD      16
                DD      17
                DD      18
                DD      19
                DD      20
                DD      21
                DD      22
                DD      23
                DD      24
                DD      25
                DD      26
                DD      27
                DD      28
                DD      29
                DD      30
cb3             DB      2, 1, 0, 0
v11             LABEL   BYTE
                DD      -2147483647
                DD      0
v12             LABEL   BYTE
                DW      32767
                DW      -32768
cb4             DB      2, 1, 0, 0
v13             LABEL   BYTE
                DB      'hello'
                DB      'world'
cb5             DB      2, 1, 0, 0
cb6             DB      2, 1, 0, 0
v14             LABEL   BYTE
                DD      1
                DD      0
                DD      1
cb7             DB      2, 1, 0, 0
_DATA           ENDS
                END
