; Carriage control, and failing formatted WRITE statements: their status, and the message when none covers them.
; The statement table of a test program (see driver.asm); the statuses and
; messages are this run-time's own, so it has no FORTRAN twin.
                .8086
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
DGROUP          GROUP   _DATA

_DATA           SEGMENT
                PUBLIC  statements
statements      LABEL   WORD
                DW      OFFSET DGROUP:cb1, 0
                DW      OFFSET DGROUP:cb2, 0
                DW      OFFSET DGROUP:cb3, 0
                DW      OFFSET DGROUP:cb4, 0
                DW      OFFSET DGROUP:cb5, 0
                DW      OFFSET DGROUP:cb6, 1
                DW      OFFSET DGROUP:v1, 2, 4, 1
                DW      OFFSET DGROUP:cb7, 1
                DW      OFFSET DGROUP:v2, 8, 3, 1
                DW      OFFSET DGROUP:cb8, 1
                DW      OFFSET DGROUP:v3, 2, 4, 1
                DW      OFFSET DGROUP:cb9, 1
                DW      OFFSET DGROUP:v4, 2, 4, 1
                DW      OFFSET DGROUP:cb10, 1
                DW      OFFSET DGROUP:v5, 2, 4, 2
                DW      OFFSET DGROUP:cb11, 2
                DW      OFFSET DGROUP:v6, 8, 3, 1
                DW      OFFSET DGROUP:v7, 2, 4, 1
                DW      OFFSET DGROUP:cb12, 3
                DW      OFFSET DGROUP:v8, 2, 4, 1
                DW      OFFSET DGROUP:v9, 8, 3, 1
                DW      OFFSET DGROUP:v10, 2, 4, 1
                DW      OFFSET DGROUP:cb13, 1
                DW      OFFSET DGROUP:v11, 2, 4, 1
                DW      OFFSET DGROUP:cb14, 1
                DW      OFFSET DGROUP:v12, 2, 4, 1
                DW      OFFSET DGROUP:cb15, 1
                DW      OFFSET DGROUP:v13, 2, 4, 2
                DW      OFFSET DGROUP:cb16, 1
                DW      OFFSET DGROUP:v14, 2, 4, 1
                DW      OFFSET DGROUP:cb17, 1
                DW      OFFSET DGROUP:v15, 2, 4, 1
                DW      OFFSET DGROUP:cb18, 1
                DW      OFFSET DGROUP:v16, 2, 4, 1
                DW      OFFSET DGROUP:cb19, 1
                DW      OFFSET DGROUP:v17, 2, 4, 1
                DW      OFFSET DGROUP:cb20, 1
                DW      OFFSET DGROUP:v18, 2, 4, 1
                DW      OFFSET DGROUP:cb21, 1
                DW      OFFSET DGROUP:v19, 2, 4, 1
                DW      OFFSET DGROUP:cb22, 0
                DW      0
cb1             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f1, SEG f1, 26, 1
f1              LABEL   BYTE
                DB      40, 39, 48, 39, 44, 39, 97, 102, 116, 101, 114, 32, 97, 32, 98, 108
                DB      97, 110, 107, 32, 108, 105, 110, 101, 39, 41
cb2             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f2, SEG f2, 25, 1
f2              LABEL   BYTE
                DB      40, 39, 49, 39, 44, 39, 97, 102, 116, 101, 114, 32, 97, 32, 102, 111
                DB      114, 109, 32, 102, 101, 101, 100, 39, 41
cb3             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f3, SEG f3, 19, 1
f3              LABEL   BYTE
                DB      40, 39, 43, 39, 44, 39, 111, 118, 101, 114, 112, 114, 105, 110, 116, 101
                DB      100, 39, 41
cb4             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f4, SEG f4, 2, 1
f4              LABEL   BYTE
                DB      '()'
cb5             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f5, SEG f5, 5, 1
f5              LABEL   BYTE
                DB      40, 39, 120, 39, 41
v1              LABEL   BYTE
                DD      1
cb6             DB      2, 0, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:f6, SEG f6, 6, 1
f6              LABEL   BYTE
                DB      '(1X,I3'
v2              LABEL   BYTE
                DB      'abc'
cb7             DB      2, 0, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:f7, SEG f7, 7, 1
f7              LABEL   BYTE
                DB      '(1X,I3)'
v3              LABEL   BYTE
                DD      1
cb8             DB      2, 0, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:f8, SEG f8, 8, 1
f8              LABEL   BYTE
                DB      40, 49, 88, 44, 39, 97, 39, 41
v4              LABEL   BYTE
                DD      1
cb9             DB      2, 0, 4, 2
                DB      3, 0
                DW      OFFSET DGROUP:f9, SEG f9, 7, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb9u, SEG cb9u, 4, 1
cb9u            DD      -3
f9              LABEL   BYTE
                DB      '(1X,I3)'
v5              LABEL   BYTE
                DD      1
                DD      2
cb10            DB      2, 0, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:f10, SEG f10, 16, 1
f10             LABEL   BYTE
                DB      '(1X,I3,T4100,I2)'
v6              LABEL   BYTE
                DB      'abc'
v7              LABEL   BYTE
                DD      5
cb11            DB      2, 0, 1, 1
                DB      3, 0
                DW      OFFSET DGROUP:f11, SEG f11, 7, 1
f11             LABEL   BYTE
                DB      '(1X,I3)'
v8              LABEL   BYTE
                DD      1
v9              LABEL   BYTE
                DB      'abc'
v10             LABEL   BYTE
                DD      5
cb12            DB      2, 0, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:f12, SEG f12, 10, 1
f12             LABEL   BYTE
                DB      '(1X,I3,I3)'
v11             LABEL   BYTE
                DD      6
cb13            DB      2, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f13, SEG f13, 27, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb13u, SEG cb13u, 2, 1
cb13u           DW      6
f13             LABEL   BYTE
                DB      40, 49, 88, 44, 39, 117, 110, 105, 116, 32, 54, 44, 32, 73, 78, 84
                DB      69, 71, 69, 82, 42, 50, 39, 44, 73, 51, 41
v12             LABEL   BYTE
                DD      6
cb14            DB      2, 0, 4, 2
                DB      3, 0
                DW      OFFSET DGROUP:f14, SEG f14, 25, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb14u, SEG cb14u, 4, 1
cb14u           DD      6
f14             LABEL   BYTE
                DB      40, 49, 88, 44, 39, 117, 110, 105, 116, 32, 54, 44, 32, 73, 78, 84
                DB      69, 71, 69, 82, 39, 44, 73, 51, 41
v13             LABEL   BYTE
                DD      1
                DD      2
cb15            DB      2, 0, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:f15, SEG f15, 7, 1
f15             LABEL   BYTE
                DB      '(I3,I3)'
v14             LABEL   BYTE
                DD      1
cb16            DB      2, 0, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:f16, SEG f16, 7, 1
f16             LABEL   BYTE
                DB      '(1X,I0)'
v15             LABEL   BYTE
                DD      1
cb17            DB      2, 0, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:f17, SEG f17, 7, 1
f17             LABEL   BYTE
                DB      '(1X,F5)'
v16             LABEL   BYTE
                DD      1
cb18            DB      2, 0, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:f18, SEG f18, 33, 1
f18             LABEL   BYTE
                DB      '(1X,3(2(2(2(2(2(2(2(2(I1)))))))))'
v17             LABEL   BYTE
                DD      1
cb19            DB      2, 0, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:f19, SEG f19, 21, 1
f19             LABEL   BYTE
                DB      40, 49, 88, 44, 73, 51, 44, 39, 117, 110, 116, 101, 114, 109, 105, 110
                DB      97, 116, 101, 100, 41
v18             LABEL   BYTE
                DD      1
cb20            DB      2, 0, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:f20, SEG f20, 8, 1
f20             LABEL   BYTE
                DB      '(1X,0I3)'
v19             LABEL   BYTE
                DD      7
cb21            DB      2, 0, 2, 1
                DB      3, 0
                DW      OFFSET DGROUP:f21, SEG f21, 7, 1
f21             LABEL   BYTE
                DB      '(1X,Q3)'
cb22            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f22, SEG f22, 18, 1
f22             LABEL   BYTE
                DB      40, 49, 88, 44, 39, 110, 111, 116, 32, 114, 101, 97, 99, 104, 101, 100
                DB      39, 41
_DATA           ENDS
                END
