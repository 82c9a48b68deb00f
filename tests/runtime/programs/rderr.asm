; Failing READ statements from internal files: their status, and the message when none covers them.
; The statement table of a test program (see driver.asm); the statuses and
; messages are this run-time's own, so it has no FORTRAN twin.
                .8086
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
DGROUP          GROUP   _DATA

_DATA           SEGMENT
                PUBLIC  statements
statements      LABEL   WORD
                DW      OFFSET DGROUP:cb1, 1
                DW      OFFSET DGROUP:v1, 2, 4, 1
                DW      OFFSET DGROUP:cb2, 1
                DW      OFFSET DGROUP:v3, 2, 4, 1
                DW      OFFSET DGROUP:cb3, 1
                DW      OFFSET DGROUP:v5, 1, 2, 1
                DW      OFFSET DGROUP:cb4, 1
                DW      OFFSET DGROUP:v7, 7, 4, 1
                DW      OFFSET DGROUP:cb5, 1
                DW      OFFSET DGROUP:v9, 2, 4, 3
                DW      OFFSET DGROUP:cb6, 1
                DW      OFFSET DGROUP:v11, 2, 4, 1
                DW      OFFSET DGROUP:cb7, 1
                DW      OFFSET DGROUP:v13, 5, 8, 1
                DW      OFFSET DGROUP:cb8, 1
                DW      OFFSET DGROUP:v15, 2, 4, 1
                DW      OFFSET DGROUP:cb9, 1
                DW      OFFSET DGROUP:v17, 2, 4, 1
                DW      OFFSET DGROUP:cb10, 1
                DW      OFFSET DGROUP:v19, 3, 4, 1
                DW      OFFSET DGROUP:cb11, 1
                DW      OFFSET DGROUP:v21, 3, 4, 1
                DW      OFFSET DGROUP:cb12, 1
                DW      OFFSET DGROUP:v23, 3, 4, 1
                DW      OFFSET DGROUP:cb13, 1
                DW      OFFSET DGROUP:v25, 2, 4, 3
                DW      OFFSET DGROUP:cb14, 1
                DW      OFFSET DGROUP:v27, 2, 4, 1
                DW      OFFSET DGROUP:cb15, 2
                DW      OFFSET DGROUP:v29, 2, 4, 1
                DW      OFFSET DGROUP:v30, 2, 4, 1
                DW      0
v1              LABEL   BYTE
                DD      0
v2              LABEL   BYTE
                DB      'abc'
cb1             DB      1, 0, 4, 2
                DB      3, 0
                DW      OFFSET DGROUP:f1, SEG f1, 4, 1
                DB      2, 0
                DW      OFFSET DGROUP:v2, SEG v2, 3, 1
f1              LABEL   BYTE
                DB      '(I5)'
v3              LABEL   BYTE
                DD      0
v4              LABEL   BYTE
                DB      '99999999999'
cb2             DB      1, 0, 4, 2
                DB      3, 0
                DW      OFFSET DGROUP:f2, SEG f2, 5, 1
                DB      2, 0
                DW      OFFSET DGROUP:v4, SEG v4, 11, 1
f2              LABEL   BYTE
                DB      '(I11)'
v5              LABEL   BYTE
                DW      0
v6              LABEL   BYTE
                DB      ' 40000'
cb3             DB      1, 0, 4, 2
                DB      3, 0
                DW      OFFSET DGROUP:f3, SEG f3, 4, 1
                DB      2, 0
                DW      OFFSET DGROUP:v6, SEG v6, 6, 1
f3              LABEL   BYTE
                DB      '(I6)'
v7              LABEL   BYTE
                DD      0
v8              LABEL   BYTE
                DB      '  x'
cb4             DB      1, 0, 4, 2
                DB      3, 0
                DW      OFFSET DGROUP:f4, SEG f4, 4, 1
                DB      2, 0
                DW      OFFSET DGROUP:v8, SEG v8, 3, 1
f4              LABEL   BYTE
                DB      '(L3)'
v9              LABEL   BYTE
                DD      0
                DD      0
                DD      0
v10             LABEL   BYTE
                DB      '1'
                DB      '2'
cb5             DB      1, 0, 2, 2
                DB      3, 0
                DW      OFFSET DGROUP:f5, SEG f5, 10, 1
                DB      2, 0
                DW      OFFSET DGROUP:v10, SEG v10, 1, 2
f5              LABEL   BYTE
                DB      '(I2/I2/I2)'
v11             LABEL   BYTE
                DD      0
v12             LABEL   BYTE
                DB      '1.5'
cb6             DB      1, 1, 4, 1
                DB      2, 0
                DW      OFFSET DGROUP:v12, SEG v12, 3, 1
v13             LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v14             LABEL   BYTE
                DB      '(1.0 2.0)'
cb7             DB      1, 1, 4, 1
                DB      2, 0
                DW      OFFSET DGROUP:v14, SEG v14, 9, 1
v15             LABEL   BYTE
                DD      0
v16             LABEL   BYTE
                DB      '0*3'
cb8             DB      1, 1, 4, 1
                DB      2, 0
                DW      OFFSET DGROUP:v16, SEG v16, 3, 1
v17             LABEL   BYTE
                DD      0
v18             LABEL   BYTE
                DB      '12'
cb9             DB      1, 0, 4, 2
                DB      3, 0
                DW      OFFSET DGROUP:f9, SEG f9, 8, 1
                DB      2, 0
                DW      OFFSET DGROUP:v18, SEG v18, 2, 1
f9              LABEL   BYTE
                DB      40, 39, 120, 39, 44, 73, 50, 41
v19             LABEL   BYTE
                DW      00000h
                DW      00000h
v20             LABEL   BYTE
                DB      '1E'
cb10            DB      1, 0, 4, 2
                DB      3, 0
                DW      OFFSET DGROUP:f10, SEG f10, 6, 1
                DB      2, 0
                DW      OFFSET DGROUP:v20, SEG v20, 2, 1
f10             LABEL   BYTE
                DB      '(F5.0)'
v21             LABEL   BYTE
                DW      00000h
                DW      00000h
v22             LABEL   BYTE
                DB      '1.2.3'
cb11            DB      1, 0, 4, 2
                DB      3, 0
                DW      OFFSET DGROUP:f11, SEG f11, 6, 1
                DB      2, 0
                DW      OFFSET DGROUP:v22, SEG v22, 5, 1
f11             LABEL   BYTE
                DB      '(F5.0)'
v23             LABEL   BYTE
                DW      00000h
                DW      00000h
v24             LABEL   BYTE
                DB      '1e5x'
cb12            DB      1, 0, 4, 2
                DB      3, 0
                DW      OFFSET DGROUP:f12, SEG f12, 6, 1
                DB      2, 0
                DW      OFFSET DGROUP:v24, SEG v24, 4, 1
f12             LABEL   BYTE
                DB      '(F5.0)'
v25             LABEL   BYTE
                DD      0
                DD      0
                DD      0
v26             LABEL   BYTE
                DB      '1 2'
cb13            DB      1, 1, 4, 1
                DB      2, 0
                DW      OFFSET DGROUP:v26, SEG v26, 3, 1
v27             LABEL   BYTE
                DD      0
v28             LABEL   BYTE
                DB      '1e5'
cb14            DB      1, 0, 4, 2
                DB      3, 0
                DW      OFFSET DGROUP:f14, SEG f14, 6, 1
                DB      2, 0
                DW      OFFSET DGROUP:v28, SEG v28, 3, 1
f14             LABEL   BYTE
                DB      '(F5.0)'
v29             LABEL   BYTE
                DD      0
v30             LABEL   BYTE
                DD      0
v31             LABEL   BYTE
                DB      '12'
cb15            DB      1, 0, 1, 2
                DB      3, 0
                DW      OFFSET DGROUP:f15, SEG f15, 4, 1
                DB      2, 0
                DW      OFFSET DGROUP:v31, SEG v31, 2, 1
f15             LABEL   BYTE
                DB      '(I3)'
_DATA           ENDS
                END
