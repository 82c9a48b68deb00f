; Formatted WRITE of INTEGER, LOGICAL and CHARACTER items, positioning and groups.
; The statement table of a test program (see driver.asm); its FORTRAN twin is
; fmtint.f, whose output gfortran prints for comparison.
                .8086
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
DGROUP          GROUP   _DATA

_DATA           SEGMENT
                PUBLIC  statements
statements      LABEL   WORD
                DW      OFFSET DGROUP:cb1, 4
                DW      OFFSET DGROUP:v1, 2, 4, 1
                DW      OFFSET DGROUP:v2, 2, 4, 1
                DW      OFFSET DGROUP:v3, 2, 4, 1
                DW      OFFSET DGROUP:v4, 2, 4, 1
                DW      OFFSET DGROUP:cb2, 5
                DW      OFFSET DGROUP:v5, 2, 4, 1
                DW      OFFSET DGROUP:v6, 2, 4, 1
                DW      OFFSET DGROUP:v7, 2, 4, 1
                DW      OFFSET DGROUP:v8, 2, 4, 1
                DW      OFFSET DGROUP:v9, 2, 4, 1
                DW      OFFSET DGROUP:cb3, 1
                DW      OFFSET DGROUP:v10, 2, 4, 5
                DW      OFFSET DGROUP:cb4, 4
                DW      OFFSET DGROUP:v11, 8, 5, 1
                DW      OFFSET DGROUP:v12, 8, 5, 1
                DW      OFFSET DGROUP:v13, 8, 2, 1
                DW      OFFSET DGROUP:v14, 8, 1, 1
                DW      OFFSET DGROUP:cb5, 1
                DW      OFFSET DGROUP:v15, 2, 4, 1
                DW      OFFSET DGROUP:cb6, 5
                DW      OFFSET DGROUP:v16, 2, 4, 1
                DW      OFFSET DGROUP:v17, 8, 1, 1
                DW      OFFSET DGROUP:v18, 2, 4, 1
                DW      OFFSET DGROUP:v19, 8, 1, 1
                DW      OFFSET DGROUP:v20, 2, 4, 1
                DW      OFFSET DGROUP:cb7, 1
                DW      OFFSET DGROUP:v21, 2, 4, 3
                DW      OFFSET DGROUP:cb8, 1
                DW      OFFSET DGROUP:v22, 2, 4, 7
                DW      OFFSET DGROUP:cb9, 3
                DW      OFFSET DGROUP:v23, 7, 4, 1
                DW      OFFSET DGROUP:v24, 7, 4, 1
                DW      OFFSET DGROUP:v25, 7, 4, 2
                DW      OFFSET DGROUP:cb10, 3
                DW      OFFSET DGROUP:v26, 1, 2, 1
                DW      OFFSET DGROUP:v27, 1, 2, 1
                DW      OFFSET DGROUP:v28, 1, 2, 1
                DW      OFFSET DGROUP:cb11, 1
                DW      OFFSET DGROUP:v29, 2, 4, 1
                DW      OFFSET DGROUP:cb12, 1
                DW      OFFSET DGROUP:v30, 2, 4, 2
                DW      OFFSET DGROUP:cb13, 0
                DW      OFFSET DGROUP:cb14, 4
                DW      OFFSET DGROUP:v31, 2, 4, 1
                DW      OFFSET DGROUP:v32, 2, 4, 1
                DW      OFFSET DGROUP:v33, 2, 4, 1
                DW      OFFSET DGROUP:v34, 2, 4, 1
                DW      OFFSET DGROUP:cb15, 1
                DW      OFFSET DGROUP:v35, 2, 4, 3
                DW      OFFSET DGROUP:cb16, 1
                DW      OFFSET DGROUP:v36, 2, 4, 3
                DW      OFFSET DGROUP:cb17, 0
                DW      OFFSET DGROUP:cb18, 2
                DW      OFFSET DGROUP:v37, 2, 4, 3
                DW      OFFSET DGROUP:v38, 8, 2, 1
                DW      OFFSET DGROUP:cb19, 1
                DW      OFFSET DGROUP:v39, 2, 4, 6
                DW      OFFSET DGROUP:cb20, 1
                DW      OFFSET DGROUP:v40, 2, 4, 6
                DW      OFFSET DGROUP:cb21, 3
                DW      OFFSET DGROUP:v41, 2, 4, 1
                DW      OFFSET DGROUP:v42, 7, 4, 1
                DW      OFFSET DGROUP:v43, 8, 4, 1
                DW      OFFSET DGROUP:cb22, 1
                DW      OFFSET DGROUP:v44, 8, 3, 4
                DW      0
v1              LABEL   BYTE
                DD      42
v2              LABEL   BYTE
                DD      -17
v3              LABEL   BYTE
                DD      123456
v4              LABEL   BYTE
                DD      -2147483647
cb1             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f1, SEG f1, 17, 1
f1              LABEL   BYTE
                DB      '(1X,I5,I3,I1,I12)'
v5              LABEL   BYTE
                DD      7
v6              LABEL   BYTE
                DD      0
v7              LABEL   BYTE
                DD      5
v8              LABEL   BYTE
                DD      -7
v9              LABEL   BYTE
                DD      -7
cb2             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f2, SEG f2, 29, 1
f2              LABEL   BYTE
                DB      '(1X,I6.3,I4.0,I4.0,I3.3,I5.4)'
v10             LABEL   BYTE
                DD      1
                DD      2
                DD      3
                DD      4
                DD      5
cb3             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f3, SEG f3, 8, 1
f3              LABEL   BYTE
                DB      '(1X,3I4)'
v11             LABEL   BYTE
                DB      'HELLO'
v12             LABEL   BYTE
                DB      'WORLD'
v13             LABEL   BYTE
                DB      'XY'
v14             LABEL   BYTE
                DB      '!'
cb4             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f4, SEG f4, 17, 1
f4              LABEL   BYTE
                DB      '(1X,A,A3,A8,1X,A)'
v15             LABEL   BYTE
                DD      5
cb5             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f5, SEG f5, 19, 1
f5              LABEL   BYTE
                DB      '(5H HOLA,I3,4H , X)'
v16             LABEL   BYTE
                DD      1
v17             LABEL   BYTE
                DB      'a'
v18             LABEL   BYTE
                DD      2
v19             LABEL   BYTE
                DB      'b'
v20             LABEL   BYTE
                DD      99
cb6             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f6, SEG f6, 19, 1
f6              LABEL   BYTE
                DB      '(1X,2(I2,1X,A1),I3)'
v21             LABEL   BYTE
                DD      1
                DD      2
                DD      3
cb7             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f7, SEG f7, 20, 1
f7              LABEL   BYTE
                DB      '(1X,I3/1X,I3//1X,I3)'
v22             LABEL   BYTE
                DD      10
                DD      20
                DD      30
                DD      40
                DD      50
                DD      60
                DD      70
cb8             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f8, SEG f8, 16, 1
f8              LABEL   BYTE
                DB      '(1X,I2,2(1X,I3))'
v23             LABEL   BYTE
                DD      1
v24             LABEL   BYTE
                DD      0
v25             LABEL   BYTE
                DD      1
                DD      0
cb9             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f9, SEG f9, 17, 1
f9              LABEL   BYTE
                DB      '(1X,L1,L3,1X,2L2)'
v26             LABEL   BYTE
                DW      -32768
v27             LABEL   BYTE
                DW      32767
v28             LABEL   BYTE
                DW      -5
cb10            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f10, SEG f10, 16, 1
f10             LABEL   BYTE
                DB      '(1X,I6,1X,I6,I2)'
v29             LABEL   BYTE
                DD      1
cb11            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f11, SEG f11, 24, 1
f11             LABEL   BYTE
                DB      40, 49, 88, 44, 73, 51, 44, 58, 44, 39, 32, 97, 102, 116, 101, 114
                DB      32, 99, 111, 108, 111, 110, 39, 41
v30             LABEL   BYTE
                DD      1
                DD      2
cb12            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f12, SEG f12, 30, 1
f12             LABEL   BYTE
                DB      40, 49, 88, 44, 73, 51, 44, 39, 32, 116, 104, 101, 110, 32, 39, 44
                DB      73, 51, 44, 58, 44, 39, 32, 110, 101, 118, 101, 114, 39, 41
cb13            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f13, SEG f13, 28, 1
f13             LABEL   BYTE
                DB      40, 49, 88, 44, 39, 73, 116, 39, 39, 115, 32, 39, 44, 50, 72, 79
                DB      75, 44, 51, 88, 44, 39, 100, 111, 110, 101, 39, 41
v31             LABEL   BYTE
                DD      5
v32             LABEL   BYTE
                DD      6
v33             LABEL   BYTE
                DD      7
v34             LABEL   BYTE
                DD      -8
cb14            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f14, SEG f14, 29, 1
f14             LABEL   BYTE
                DB      '(1X,SP,I4,SS,I4,S,I4,SP,I5.3)'
v35             LABEL   BYTE
                DD      1
                DD      2
                DD      3
cb15            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f15, SEG f15, 18, 1
f15             LABEL   BYTE
                DB      '(1X,I2,3X,I2,X,I2)'
v36             LABEL   BYTE
                DD      11
                DD      22
                DD      33
cb16            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f16, SEG f16, 28, 1
f16             LABEL   BYTE
                DB      40, 84, 53, 44, 73, 50, 44, 84, 76, 52, 44, 73, 50, 44, 84, 82
                DB      50, 44, 73, 50, 44, 84, 50, 44, 39, 42, 39, 41
cb17            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f17, SEG f17, 12, 1
f17             LABEL   BYTE
                DB      40, 49, 88, 44, 39, 65, 39, 44, 84, 50, 48, 41
v37             LABEL   BYTE
                DD      1
                DD      2
                DD      3
v38             LABEL   BYTE
                DB      'zz'
cb18            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f18, SEG f18, 25, 1
f18             LABEL   BYTE
                DB      '( 1x , i 3 , 2 i2 , a 2 )'
v39             LABEL   BYTE
                DD      1
                DD      2
                DD      3
                DD      4
                DD      5
                DD      6
cb19            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f19, SEG f19, 21, 1
f19             LABEL   BYTE
                DB      40, 49, 88, 44, 50, 40, 50, 40, 73, 49, 44, 39, 46, 39, 41, 44
                DB      39, 124, 39, 41, 41
v40             LABEL   BYTE
                DD      1
                DD      2
                DD      3
                DD      4
                DD      5
                DD      6
cb20            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f20, SEG f20, 19, 1
f20             LABEL   BYTE
                DB      40, 49, 88, 44, 39, 120, 39, 44, 40, 49, 88, 44, 73, 50, 44, 73
                DB      50, 41, 41
v41             LABEL   BYTE
                DD      12
v42             LABEL   BYTE
                DD      1
v43             LABEL   BYTE
                DB      'abcd'
cb21            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f21, SEG f21, 19, 1
f21             LABEL   BYTE
                DB      '(1X,G5.1,G3.1,G8.2)'
v44             LABEL   BYTE
                DB      'abc'
                DB      'def'
                DB      'ghi'
                DB      'jkl'
cb22            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f22, SEG f22, 10, 1
f22             LABEL   BYTE
                DB      '(1X,A4,A2)'
_DATA           ENDS
                END
