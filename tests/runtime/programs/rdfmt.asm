; Formatted and list-directed READ from internal files, and internal WRITE.
; The statement table of a test program (see driver.asm); its FORTRAN twin is
; rdfmt.f, whose output gfortran prints for comparison.
                .8086
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
DGROUP          GROUP   _DATA

_DATA           SEGMENT
                PUBLIC  statements
statements      LABEL   WORD
                DW      OFFSET DGROUP:cb1, 1
                DW      OFFSET DGROUP:n0, 2, 4, 1
                DW      OFFSET DGROUP:cb2, 1
                DW      OFFSET DGROUP:n1, 2, 4, 1
                DW      OFFSET DGROUP:cb3, 1
                DW      OFFSET DGROUP:n2, 2, 4, 1
                DW      OFFSET DGROUP:cb4, 1
                DW      OFFSET DGROUP:n3, 2, 4, 1
                DW      OFFSET DGROUP:cb5, 1
                DW      OFFSET DGROUP:n4, 2, 4, 1
                DW      OFFSET DGROUP:cb6, 1
                DW      OFFSET DGROUP:nbz, 2, 4, 1
                DW      OFFSET DGROUP:cb7, 2
                DW      OFFSET DGROUP:nmax, 2, 4, 1
                DW      OFFSET DGROUP:nmin, 2, 4, 1
                DW      OFFSET DGROUP:cb8, 2
                DW      OFFSET DGROUP:k1, 1, 2, 1
                DW      OFFSET DGROUP:k2, 1, 2, 1
                DW      OFFSET DGROUP:cb9, 8
                DW      OFFSET DGROUP:n0, 2, 4, 1
                DW      OFFSET DGROUP:n1, 2, 4, 1
                DW      OFFSET DGROUP:n2, 2, 4, 1
                DW      OFFSET DGROUP:n3, 2, 4, 1
                DW      OFFSET DGROUP:n4, 2, 4, 1
                DW      OFFSET DGROUP:nbz, 2, 4, 1
                DW      OFFSET DGROUP:nmax, 2, 4, 1
                DW      OFFSET DGROUP:nmin, 2, 4, 1
                DW      OFFSET DGROUP:cb10, 2
                DW      OFFSET DGROUP:k1, 1, 2, 1
                DW      OFFSET DGROUP:k2, 1, 2, 1
                DW      OFFSET DGROUP:cb11, 1
                DW      OFFSET DGROUP:x0, 3, 4, 1
                DW      OFFSET DGROUP:cb12, 1
                DW      OFFSET DGROUP:x1, 3, 4, 1
                DW      OFFSET DGROUP:cb13, 1
                DW      OFFSET DGROUP:x2, 3, 4, 1
                DW      OFFSET DGROUP:cb14, 1
                DW      OFFSET DGROUP:x3, 3, 4, 1
                DW      OFFSET DGROUP:cb15, 1
                DW      OFFSET DGROUP:x4, 3, 4, 1
                DW      OFFSET DGROUP:cb16, 1
                DW      OFFSET DGROUP:x5, 3, 4, 1
                DW      OFFSET DGROUP:cb17, 1
                DW      OFFSET DGROUP:x6, 3, 4, 1
                DW      OFFSET DGROUP:cb18, 1
                DW      OFFSET DGROUP:x7, 3, 4, 1
                DW      OFFSET DGROUP:cb19, 1
                DW      OFFSET DGROUP:x8, 3, 4, 1
                DW      OFFSET DGROUP:cb20, 1
                DW      OFFSET DGROUP:x9, 3, 4, 1
                DW      OFFSET DGROUP:cb21, 1
                DW      OFFSET DGROUP:x10, 3, 4, 1
                DW      OFFSET DGROUP:cb22, 1
                DW      OFFSET DGROUP:x11, 3, 4, 1
                DW      OFFSET DGROUP:cb23, 1
                DW      OFFSET DGROUP:x12, 3, 4, 1
                DW      OFFSET DGROUP:cb24, 1
                DW      OFFSET DGROUP:x13, 3, 4, 1
                DW      OFFSET DGROUP:cb25, 1
                DW      OFFSET DGROUP:x14, 3, 4, 1
                DW      OFFSET DGROUP:cb26, 1
                DW      OFFSET DGROUP:x15, 3, 4, 1
                DW      OFFSET DGROUP:cb27, 1
                DW      OFFSET DGROUP:x16, 3, 4, 1
                DW      OFFSET DGROUP:cb28, 1
                DW      OFFSET DGROUP:x17, 3, 4, 1
                DW      OFFSET DGROUP:cb29, 1
                DW      OFFSET DGROUP:x18, 3, 4, 1
                DW      OFFSET DGROUP:cb30, 1
                DW      OFFSET DGROUP:x19, 3, 4, 1
                DW      OFFSET DGROUP:cb31, 1
                DW      OFFSET DGROUP:x20, 3, 4, 1
                DW      OFFSET DGROUP:cb32, 1
                DW      OFFSET DGROUP:x21, 3, 4, 1
                DW      OFFSET DGROUP:cb33, 1
                DW      OFFSET DGROUP:x22, 3, 4, 1
                DW      OFFSET DGROUP:cb34, 1
                DW      OFFSET DGROUP:x23, 3, 4, 1
                DW      OFFSET DGROUP:cb35, 1
                DW      OFFSET DGROUP:x24, 3, 4, 1
                DW      OFFSET DGROUP:cb36, 1
                DW      OFFSET DGROUP:x25, 3, 4, 1
                DW      OFFSET DGROUP:cb37, 1
                DW      OFFSET DGROUP:x26, 3, 4, 1
                DW      OFFSET DGROUP:cb38, 1
                DW      OFFSET DGROUP:x27, 3, 4, 1
                DW      OFFSET DGROUP:cb39, 4
                DW      OFFSET DGROUP:x0, 3, 4, 1
                DW      OFFSET DGROUP:x1, 3, 4, 1
                DW      OFFSET DGROUP:x2, 3, 4, 1
                DW      OFFSET DGROUP:x3, 3, 4, 1
                DW      OFFSET DGROUP:cb40, 4
                DW      OFFSET DGROUP:x4, 3, 4, 1
                DW      OFFSET DGROUP:x5, 3, 4, 1
                DW      OFFSET DGROUP:x6, 3, 4, 1
                DW      OFFSET DGROUP:x7, 3, 4, 1
                DW      OFFSET DGROUP:cb41, 4
                DW      OFFSET DGROUP:x8, 3, 4, 1
                DW      OFFSET DGROUP:x9, 3, 4, 1
                DW      OFFSET DGROUP:x10, 3, 4, 1
                DW      OFFSET DGROUP:x11, 3, 4, 1
                DW      OFFSET DGROUP:cb42, 4
                DW      OFFSET DGROUP:x12, 3, 4, 1
                DW      OFFSET DGROUP:x13, 3, 4, 1
                DW      OFFSET DGROUP:x14, 3, 4, 1
                DW      OFFSET DGROUP:x15, 3, 4, 1
                DW      OFFSET DGROUP:cb43, 4
                DW      OFFSET DGROUP:x16, 3, 4, 1
                DW      OFFSET DGROUP:x17, 3, 4, 1
                DW      OFFSET DGROUP:x18, 3, 4, 1
                DW      OFFSET DGROUP:x19, 3, 4, 1
                DW      OFFSET DGROUP:cb44, 4
                DW      OFFSET DGROUP:x20, 3, 4, 1
                DW      OFFSET DGROUP:x21, 3, 4, 1
                DW      OFFSET DGROUP:x22, 3, 4, 1
                DW      OFFSET DGROUP:x23, 3, 4, 1
                DW      OFFSET DGROUP:cb45, 4
                DW      OFFSET DGROUP:x24, 3, 4, 1
                DW      OFFSET DGROUP:x25, 3, 4, 1
                DW      OFFSET DGROUP:x26, 3, 4, 1
                DW      OFFSET DGROUP:x27, 3, 4, 1
                DW      OFFSET DGROUP:cb46, 1
                DW      OFFSET DGROUP:d0, 4, 8, 1
                DW      OFFSET DGROUP:cb47, 1
                DW      OFFSET DGROUP:d1, 4, 8, 1
                DW      OFFSET DGROUP:cb48, 1
                DW      OFFSET DGROUP:d2, 4, 8, 1
                DW      OFFSET DGROUP:cb49, 1
                DW      OFFSET DGROUP:d3, 4, 8, 1
                DW      OFFSET DGROUP:cb50, 1
                DW      OFFSET DGROUP:d4, 4, 8, 1
                DW      OFFSET DGROUP:cb51, 1
                DW      OFFSET DGROUP:d5, 4, 8, 1
                DW      OFFSET DGROUP:cb52, 1
                DW      OFFSET DGROUP:d6, 4, 8, 1
                DW      OFFSET DGROUP:cb53, 1
                DW      OFFSET DGROUP:d7, 4, 8, 1
                DW      OFFSET DGROUP:cb54, 1
                DW      OFFSET DGROUP:d8, 4, 8, 1
                DW      OFFSET DGROUP:cb55, 1
                DW      OFFSET DGROUP:d9, 4, 8, 1
                DW      OFFSET DGROUP:cb56, 1
                DW      OFFSET DGROUP:d10, 4, 8, 1
                DW      OFFSET DGROUP:cb57, 1
                DW      OFFSET DGROUP:d11, 4, 8, 1
                DW      OFFSET DGROUP:cb58, 1
                DW      OFFSET DGROUP:d12, 4, 8, 1
                DW      OFFSET DGROUP:cb59, 1
                DW      OFFSET DGROUP:d13, 4, 8, 1
                DW      OFFSET DGROUP:cb60, 1
                DW      OFFSET DGROUP:d14, 4, 8, 1
                DW      OFFSET DGROUP:cb61, 1
                DW      OFFSET DGROUP:d15, 4, 8, 1
                DW      OFFSET DGROUP:cb62, 3
                DW      OFFSET DGROUP:d0, 4, 8, 1
                DW      OFFSET DGROUP:d1, 4, 8, 1
                DW      OFFSET DGROUP:d2, 4, 8, 1
                DW      OFFSET DGROUP:cb63, 3
                DW      OFFSET DGROUP:d3, 4, 8, 1
                DW      OFFSET DGROUP:d4, 4, 8, 1
                DW      OFFSET DGROUP:d5, 4, 8, 1
                DW      OFFSET DGROUP:cb64, 3
                DW      OFFSET DGROUP:d6, 4, 8, 1
                DW      OFFSET DGROUP:d7, 4, 8, 1
                DW      OFFSET DGROUP:d8, 4, 8, 1
                DW      OFFSET DGROUP:cb65, 3
                DW      OFFSET DGROUP:d9, 4, 8, 1
                DW      OFFSET DGROUP:d10, 4, 8, 1
                DW      OFFSET DGROUP:d11, 4, 8, 1
                DW      OFFSET DGROUP:cb66, 3
                DW      OFFSET DGROUP:d12, 4, 8, 1
                DW      OFFSET DGROUP:d13, 4, 8, 1
                DW      OFFSET DGROUP:d14, 4, 8, 1
                DW      OFFSET DGROUP:cb67, 1
                DW      OFFSET DGROUP:d15, 4, 8, 1
                DW      OFFSET DGROUP:cb68, 4
                DW      OFFSET DGROUP:b1, 7, 4, 1
                DW      OFFSET DGROUP:b2, 7, 4, 1
                DW      OFFSET DGROUP:b3, 7, 4, 1
                DW      OFFSET DGROUP:b4, 7, 4, 1
                DW      OFFSET DGROUP:cb69, 4
                DW      OFFSET DGROUP:b1, 7, 4, 1
                DW      OFFSET DGROUP:b2, 7, 4, 1
                DW      OFFSET DGROUP:b3, 7, 4, 1
                DW      OFFSET DGROUP:b4, 7, 4, 1
                DW      OFFSET DGROUP:cb70, 3
                DW      OFFSET DGROUP:c1, 8, 3, 1
                DW      OFFSET DGROUP:c2, 8, 4, 1
                DW      OFFSET DGROUP:c3, 8, 4, 1
                DW      OFFSET DGROUP:cb71, 3
                DW      OFFSET DGROUP:c1, 8, 3, 1
                DW      OFFSET DGROUP:c2, 8, 4, 1
                DW      OFFSET DGROUP:c3, 8, 4, 1
                DW      OFFSET DGROUP:cb72, 4
                DW      OFFSET DGROUP:p1, 2, 4, 1
                DW      OFFSET DGROUP:p2, 2, 4, 1
                DW      OFFSET DGROUP:p3, 2, 4, 1
                DW      OFFSET DGROUP:p4, 2, 4, 1
                DW      OFFSET DGROUP:cb73, 1
                DW      OFFSET DGROUP:p5, 2, 4, 5
                DW      OFFSET DGROUP:cb74, 5
                DW      OFFSET DGROUP:p1, 2, 4, 1
                DW      OFFSET DGROUP:p2, 2, 4, 1
                DW      OFFSET DGROUP:p3, 2, 4, 1
                DW      OFFSET DGROUP:p4, 2, 4, 1
                DW      OFFSET DGROUP:p5, 2, 4, 5
                DW      OFFSET DGROUP:cb75, 1
                DW      OFFSET DGROUP:z1, 5, 8, 1
                DW      OFFSET DGROUP:cb76, 1
                DW      OFFSET DGROUP:z1, 5, 8, 1
                DW      OFFSET DGROUP:cb77, 6
                DW      OFFSET DGROUP:l1, 2, 4, 1
                DW      OFFSET DGROUP:l2, 3, 4, 1
                DW      OFFSET DGROUP:l3, 7, 4, 1
                DW      OFFSET DGROUP:l4, 8, 6, 1
                DW      OFFSET DGROUP:l5, 5, 8, 1
                DW      OFFSET DGROUP:l6, 4, 8, 1
                DW      OFFSET DGROUP:cb78, 1
                DW      OFFSET DGROUP:l7, 2, 4, 6
                DW      OFFSET DGROUP:cb79, 2
                DW      OFFSET DGROUP:l8, 2, 4, 3
                DW      OFFSET DGROUP:l9, 3, 4, 1
                DW      OFFSET DGROUP:cb80, 3
                DW      OFFSET DGROUP:l10, 2, 4, 2
                DW      OFFSET DGROUP:l11, 8, 5, 1
                DW      OFFSET DGROUP:l12, 8, 3, 1
                DW      OFFSET DGROUP:cb81, 6
                DW      OFFSET DGROUP:l1, 2, 4, 1
                DW      OFFSET DGROUP:l2, 3, 4, 1
                DW      OFFSET DGROUP:l3, 7, 4, 1
                DW      OFFSET DGROUP:l4, 8, 6, 1
                DW      OFFSET DGROUP:l5, 5, 8, 1
                DW      OFFSET DGROUP:l6, 4, 8, 1
                DW      OFFSET DGROUP:cb82, 3
                DW      OFFSET DGROUP:l7, 2, 4, 6
                DW      OFFSET DGROUP:l8, 2, 4, 3
                DW      OFFSET DGROUP:l9, 3, 4, 1
                DW      OFFSET DGROUP:cb83, 3
                DW      OFFSET DGROUP:l10, 2, 4, 2
                DW      OFFSET DGROUP:l11, 8, 5, 1
                DW      OFFSET DGROUP:l12, 8, 3, 1
                DW      OFFSET DGROUP:cb84, 2
                DW      OFFSET DGROUP:w1, 2, 4, 3
                DW      OFFSET DGROUP:w2, 3, 4, 3
                DW      OFFSET DGROUP:cb85, 1
                DW      OFFSET DGROUP:wbuf, 8, 20, 3
                DW      0
n0              LABEL   BYTE
                DD      99
v2              LABEL   BYTE
                DB      '  123'
cb1             DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f1, SEG f1, 4, 1
                DB      2, 0
                DW      OFFSET DGROUP:v2, SEG v2, 5, 1
f1              LABEL   BYTE
                DB      '(I5)'
n1              LABEL   BYTE
                DD      99
v4              LABEL   BYTE
                DB      '-0042'
cb2             DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f2, SEG f2, 4, 1
                DB      2, 0
                DW      OFFSET DGROUP:v4, SEG v4, 5, 1
f2              LABEL   BYTE
                DB      '(I5)'
n2              LABEL   BYTE
                DD      99
v6              LABEL   BYTE
                DB      '+7'
cb3             DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f3, SEG f3, 4, 1
                DB      2, 0
                DW      OFFSET DGROUP:v6, SEG v6, 2, 1
f3              LABEL   BYTE
                DB      '(I5)'
n3              LABEL   BYTE
                DD      99
v8              LABEL   BYTE
                DB      '     '
cb4             DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f4, SEG f4, 4, 1
                DB      2, 0
                DW      OFFSET DGROUP:v8, SEG v8, 5, 1
f4              LABEL   BYTE
                DB      '(I5)'
n4              LABEL   BYTE
                DD      99
v10             LABEL   BYTE
                DB      ' 1 2 '
cb5             DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f5, SEG f5, 4, 1
                DB      2, 0
                DW      OFFSET DGROUP:v10, SEG v10, 5, 1
f5              LABEL   BYTE
                DB      '(I5)'
nbz             LABEL   BYTE
                DD      99
v12             LABEL   BYTE
                DB      ' 1 2 '
cb6             DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f6, SEG f6, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v12, SEG v12, 5, 1
f6              LABEL   BYTE
                DB      '(BZ,I5)'
nmax            LABEL   BYTE
                DD      0
nmin            LABEL   BYTE
                DD      0
v15             LABEL   BYTE
                DB      ' 2147483647-2147483648'
cb7             DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f7, SEG f7, 9, 1
                DB      2, 0
                DW      OFFSET DGROUP:v15, SEG v15, 22, 1
f7              LABEL   BYTE
                DB      '(I11,I11)'
k1              LABEL   BYTE
                DW      0
k2              LABEL   BYTE
                DW      0
v18             LABEL   BYTE
                DB      '-32768  7'
cb8             DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f8, SEG f8, 10, 1
                DB      2, 0
                DW      OFFSET DGROUP:v18, SEG v18, 9, 1
f8              LABEL   BYTE
                DB      '(I6,1X,I2)'
cb9             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f9, SEG f9, 9, 1
f9              LABEL   BYTE
                DB      '(1X,8I12)'
cb10            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f10, SEG f10, 8, 1
f10             LABEL   BYTE
                DB      '(1X,2I7)'
x0              LABEL   BYTE
                DW      00000h
                DW      00000h
v20             LABEL   BYTE
                DB      '1.E400'
cb11            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f11, SEG f11, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v20, SEG v20, 6, 1
f11             LABEL   BYTE
                DB      '(F20.0)'
x1              LABEL   BYTE
                DW      00000h
                DW      00000h
v22             LABEL   BYTE
                DB      '-0'
cb12            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f12, SEG f12, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v22, SEG v22, 2, 1
f12             LABEL   BYTE
                DB      '(F20.0)'
x2              LABEL   BYTE
                DW      00000h
                DW      00000h
v24             LABEL   BYTE
                DB      '1E39'
cb13            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f13, SEG f13, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v24, SEG v24, 4, 1
f13             LABEL   BYTE
                DB      '(F20.0)'
x3              LABEL   BYTE
                DW      00000h
                DW      00000h
v26             LABEL   BYTE
                DB      '1E-50'
cb14            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f14, SEG f14, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v26, SEG v26, 5, 1
f14             LABEL   BYTE
                DB      '(F20.0)'
x4              LABEL   BYTE
                DW      00000h
                DW      00000h
v28             LABEL   BYTE
                DB      '1E-46'
cb15            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f15, SEG f15, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v28, SEG v28, 5, 1
f15             LABEL   BYTE
                DB      '(F20.0)'
x5              LABEL   BYTE
                DW      00000h
                DW      00000h
v30             LABEL   BYTE
                DB      '0.8E-45'
cb16            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f16, SEG f16, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v30, SEG v30, 7, 1
f16             LABEL   BYTE
                DB      '(F20.0)'
x6              LABEL   BYTE
                DW      00000h
                DW      00000h
v32             LABEL   BYTE
                DB      '3.4028235E38'
cb17            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f17, SEG f17, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v32, SEG v32, 12, 1
f17             LABEL   BYTE
                DB      '(F20.0)'
x7              LABEL   BYTE
                DW      00000h
                DW      00000h
v34             LABEL   BYTE
                DB      '3.4028236E38'
cb18            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f18, SEG f18, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v34, SEG v34, 12, 1
f18             LABEL   BYTE
                DB      '(F20.0)'
x8              LABEL   BYTE
                DW      00000h
                DW      00000h
v36             LABEL   BYTE
                DB      '1.5+3'
cb19            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f19, SEG f19, 6, 1
                DB      2, 0
                DW      OFFSET DGROUP:v36, SEG v36, 5, 1
f19             LABEL   BYTE
                DB      '(F5.0)'
x9              LABEL   BYTE
                DW      00000h
                DW      00000h
v38             LABEL   BYTE
                DB      '15'
cb20            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f20, SEG f20, 6, 1
                DB      2, 0
                DW      OFFSET DGROUP:v38, SEG v38, 2, 1
f20             LABEL   BYTE
                DB      '(F5.3)'
x10             LABEL   BYTE
                DW      00000h
                DW      00000h
v40             LABEL   BYTE
                DB      '15'
cb21            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f21, SEG f21, 8, 1
                DB      2, 0
                DW      OFFSET DGROUP:v40, SEG v40, 2, 1
f21             LABEL   BYTE
                DB      '(2PF5.0)'
x11             LABEL   BYTE
                DW      00000h
                DW      00000h
v42             LABEL   BYTE
                DB      '1.5E1'
cb22            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f22, SEG f22, 8, 1
                DB      2, 0
                DW      OFFSET DGROUP:v42, SEG v42, 5, 1
f22             LABEL   BYTE
                DB      '(2PF5.0)'
x12             LABEL   BYTE
                DW      00000h
                DW      00000h
v44             LABEL   BYTE
                DB      ' 1 2 '
cb23            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f23, SEG f23, 9, 1
                DB      2, 0
                DW      OFFSET DGROUP:v44, SEG v44, 5, 1
f23             LABEL   BYTE
                DB      '(BN,F5.1)'
x13             LABEL   BYTE
                DW      00000h
                DW      00000h
v46             LABEL   BYTE
                DB      ' 1 2 '
cb24            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f24, SEG f24, 9, 1
                DB      2, 0
                DW      OFFSET DGROUP:v46, SEG v46, 5, 1
f24             LABEL   BYTE
                DB      '(BZ,F5.1)'
x14             LABEL   BYTE
                DW      00000h
                DW      00000h
v48             LABEL   BYTE
                DB      '1.0D5'
cb25            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f25, SEG f25, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v48, SEG v48, 5, 1
f25             LABEL   BYTE
                DB      '(E10.0)'
x15             LABEL   BYTE
                DW      00000h
                DW      00000h
v50             LABEL   BYTE
                DB      'Infinity'
cb26            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f26, SEG f26, 6, 1
                DB      2, 0
                DW      OFFSET DGROUP:v50, SEG v50, 8, 1
f26             LABEL   BYTE
                DB      '(F9.0)'
x16             LABEL   BYTE
                DW      00000h
                DW      00000h
v52             LABEL   BYTE
                DB      '-Inf'
cb27            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f27, SEG f27, 6, 1
                DB      2, 0
                DW      OFFSET DGROUP:v52, SEG v52, 4, 1
f27             LABEL   BYTE
                DB      '(F9.0)'
x17             LABEL   BYTE
                DW      00000h
                DW      00000h
v54             LABEL   BYTE
                DB      '.'
cb28            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f28, SEG f28, 6, 1
                DB      2, 0
                DW      OFFSET DGROUP:v54, SEG v54, 1, 1
f28             LABEL   BYTE
                DB      '(F3.0)'
x18             LABEL   BYTE
                DW      00000h
                DW      00000h
v56             LABEL   BYTE
                DB      'E5'
cb29            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f29, SEG f29, 6, 1
                DB      2, 0
                DW      OFFSET DGROUP:v56, SEG v56, 2, 1
f29             LABEL   BYTE
                DB      '(F3.0)'
x19             LABEL   BYTE
                DW      00000h
                DW      00000h
v58             LABEL   BYTE
                DB      '0.1'
cb30            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f30, SEG f30, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v58, SEG v58, 3, 1
f30             LABEL   BYTE
                DB      '(G12.0)'
x20             LABEL   BYTE
                DW      00000h
                DW      00000h
v60             LABEL   BYTE
                DB      '123456789012345678901234567890'
cb31            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f31, SEG f31, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v60, SEG v60, 30, 1
f31             LABEL   BYTE
                DB      '(F40.0)'
x21             LABEL   BYTE
                DW      00000h
                DW      00000h
v62             LABEL   BYTE
                DB      '1.17549435E-38'
cb32            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f32, SEG f32, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v62, SEG v62, 14, 1
f32             LABEL   BYTE
                DB      '(F10.0)'
x22             LABEL   BYTE
                DW      00000h
                DW      00000h
v64             LABEL   BYTE
                DB      '16777217'
cb33            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f33, SEG f33, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v64, SEG v64, 8, 1
f33             LABEL   BYTE
                DB      '(F12.0)'
x23             LABEL   BYTE
                DW      00000h
                DW      00000h
v66             LABEL   BYTE
                DB      '16777219'
cb34            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f34, SEG f34, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v66, SEG v66, 8, 1
f34             LABEL   BYTE
                DB      '(F12.0)'
x24             LABEL   BYTE
                DW      00000h
                DW      00000h
v68             LABEL   BYTE
                DB      '   -12345'
cb35            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f35, SEG f35, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v68, SEG v68, 9, 1
f35             LABEL   BYTE
                DB      '(E12.3)'
x25             LABEL   BYTE
                DW      00000h
                DW      00000h
v70             LABEL   BYTE
                DB      '1.2345D+2'
cb36            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f36, SEG f36, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v70, SEG v70, 9, 1
f36             LABEL   BYTE
                DB      '(D12.3)'
x26             LABEL   BYTE
                DW      00000h
                DW      00000h
v72             LABEL   BYTE
                DB      '1.4E-45'
cb37            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f37, SEG f37, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v72, SEG v72, 7, 1
f37             LABEL   BYTE
                DB      '(F12.0)'
x27             LABEL   BYTE
                DW      00000h
                DW      00000h
v74             LABEL   BYTE
                DB      '7.1E-46'
cb38            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f38, SEG f38, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v74, SEG v74, 7, 1
f38             LABEL   BYTE
                DB      '(F12.0)'
cb39            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f39, SEG f39, 13, 1
f39             LABEL   BYTE
                DB      '(1X,1P4E16.8)'
cb40            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f40, SEG f40, 13, 1
f40             LABEL   BYTE
                DB      '(1X,1P4E16.8)'
cb41            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f41, SEG f41, 13, 1
f41             LABEL   BYTE
                DB      '(1X,1P4E16.8)'
cb42            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f42, SEG f42, 13, 1
f42             LABEL   BYTE
                DB      '(1X,1P4E16.8)'
cb43            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f43, SEG f43, 13, 1
f43             LABEL   BYTE
                DB      '(1X,1P4E16.8)'
cb44            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f44, SEG f44, 13, 1
f44             LABEL   BYTE
                DB      '(1X,1P4E16.8)'
cb45            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f45, SEG f45, 13, 1
f45             LABEL   BYTE
                DB      '(1X,1P4E16.8)'
d0              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v76             LABEL   BYTE
                DB      '1.E400'
cb46            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f46, SEG f46, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v76, SEG v76, 6, 1
f46             LABEL   BYTE
                DB      '(F30.0)'
d1              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v78             LABEL   BYTE
                DB      '0.1'
cb47            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f47, SEG f47, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v78, SEG v78, 3, 1
f47             LABEL   BYTE
                DB      '(F30.0)'
d2              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v80             LABEL   BYTE
                DB      '2.2250738585072011e-308'
cb48            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f48, SEG f48, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v80, SEG v80, 23, 1
f48             LABEL   BYTE
                DB      '(F30.0)'
d3              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v82             LABEL   BYTE
                DB      '4.9e-324'
cb49            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f49, SEG f49, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v82, SEG v82, 8, 1
f49             LABEL   BYTE
                DB      '(F30.0)'
d4              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v84             LABEL   BYTE
                DB      '2.4703282292062328e-324'
cb50            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f50, SEG f50, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v84, SEG v84, 23, 1
f50             LABEL   BYTE
                DB      '(F30.0)'
d5              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v86             LABEL   BYTE
                DB      '2.4703282292062327e-324'
cb51            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f51, SEG f51, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v86, SEG v86, 23, 1
f51             LABEL   BYTE
                DB      '(F30.0)'
d6              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v88             LABEL   BYTE
                DB      '9007199254740993'
cb52            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f52, SEG f52, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v88, SEG v88, 16, 1
f52             LABEL   BYTE
                DB      '(F30.0)'
d7              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v90             LABEL   BYTE
                DB      '1.00000000000000011102230246251565404236316680908203125'
cb53            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f53, SEG f53, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v90, SEG v90, 55, 1
f53             LABEL   BYTE
                DB      '(F60.0)'
d8              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v92             LABEL   BYTE
                DB      '1.000000000000000111022302462515654042363166809082031251'
cb54            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f54, SEG f54, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v92, SEG v92, 56, 1
f54             LABEL   BYTE
                DB      '(F60.0)'
d9              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v94             LABEL   BYTE
                DB      '1.7976931348623157E308'
cb55            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f55, SEG f55, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v94, SEG v94, 22, 1
f55             LABEL   BYTE
                DB      '(F30.0)'
d10             LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v96             LABEL   BYTE
                DB      '1.7976931348623159E308'
cb56            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f56, SEG f56, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v96, SEG v96, 22, 1
f56             LABEL   BYTE
                DB      '(F30.0)'
d11             LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v98             LABEL   BYTE
                DB      '3.141592653589793238462643'
cb57            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f57, SEG f57, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v98, SEG v98, 26, 1
f57             LABEL   BYTE
                DB      '(F30.0)'
d12             LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v100            LABEL   BYTE
                DB      '-271828182845904523536'
cb58            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f58, SEG f58, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v100, SEG v100, 22, 1
f58             LABEL   BYTE
                DB      '(D30.5)'
d13             LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v102            LABEL   BYTE
                DB      '1D-320'
cb59            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f59, SEG f59, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v102, SEG v102, 6, 1
f59             LABEL   BYTE
                DB      '(F30.0)'
d14             LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v104            LABEL   BYTE
                DB      '-0.0'
cb60            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f60, SEG f60, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v104, SEG v104, 4, 1
f60             LABEL   BYTE
                DB      '(F30.0)'
d15             LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v106            LABEL   BYTE
                DB      '123.456e-10'
cb61            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f61, SEG f61, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v106, SEG v106, 11, 1
f61             LABEL   BYTE
                DB      '(E30.0)'
cb62            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f62, SEG f62, 14, 1
f62             LABEL   BYTE
                DB      '(1X,1P3E25.16)'
cb63            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f63, SEG f63, 14, 1
f63             LABEL   BYTE
                DB      '(1X,1P3E25.16)'
cb64            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f64, SEG f64, 14, 1
f64             LABEL   BYTE
                DB      '(1X,1P3E25.16)'
cb65            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f65, SEG f65, 14, 1
f65             LABEL   BYTE
                DB      '(1X,1P3E25.16)'
cb66            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f66, SEG f66, 14, 1
f66             LABEL   BYTE
                DB      '(1X,1P3E25.16)'
cb67            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f67, SEG f67, 14, 1
f67             LABEL   BYTE
                DB      '(1X,1P3E25.16)'
b1              LABEL   BYTE
                DD      0
b2              LABEL   BYTE
                DD      1
b3              LABEL   BYTE
                DD      0
b4              LABEL   BYTE
                DD      1
v111            LABEL   BYTE
                DB      '   T.FALSE. .tFxyz'
cb68            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f68, SEG f68, 13, 1
                DB      2, 0
                DW      OFFSET DGROUP:v111, SEG v111, 18, 1
f68             LABEL   BYTE
                DB      '(L4,L7,L3,L4)'
cb69            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f69, SEG f69, 8, 1
f69             LABEL   BYTE
                DB      '(1X,4L2)'
c1              LABEL   BYTE
                DB      '---'
c2              LABEL   BYTE
                DB      '----'
c3              LABEL   BYTE
                DB      '----'
v115            LABEL   BYTE
                DB      'abcdexywxyz'
cb70            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f70, SEG f70, 9, 1
                DB      2, 0
                DW      OFFSET DGROUP:v115, SEG v115, 11, 1
f70             LABEL   BYTE
                DB      '(A5,A2,A)'
cb71            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f71, SEG f71, 28, 1
f71             LABEL   BYTE
                DB      40, 49, 88, 44, 39, 91, 39, 44, 65, 44, 39, 93, 91, 39, 44, 65
                DB      44, 39, 93, 91, 39, 44, 65, 44, 39, 93, 39, 41
p1              LABEL   BYTE
                DD      0
p2              LABEL   BYTE
                DD      0
p3              LABEL   BYTE
                DD      0
p4              LABEL   BYTE
                DD      0
v120            LABEL   BYTE
                DB      '12345678'
                DB      '9876    '
cb72            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f72, SEG f72, 22, 1
                DB      2, 0
                DW      OFFSET DGROUP:v120, SEG v120, 8, 2
f72             LABEL   BYTE
                DB      '(T4,I2,TL4,I2,X,I1/I3)'
p5              LABEL   BYTE
                DD      0
                DD      0
                DD      0
                DD      0
                DD      0
v122            LABEL   BYTE
                DB      '1122xx'
                DB      '3344  '
                DB      '55    '
cb73            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f73, SEG f73, 5, 1
                DB      2, 0
                DW      OFFSET DGROUP:v122, SEG v122, 6, 3
f73             LABEL   BYTE
                DB      '(2I2)'
cb74            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f74, SEG f74, 8, 1
f74             LABEL   BYTE
                DB      '(1X,9I4)'
z1              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v124            LABEL   BYTE
                DB      '  1.5 -2.25 '
cb75            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f75, SEG f75, 7, 1
                DB      2, 0
                DW      OFFSET DGROUP:v124, SEG v124, 12, 1
f75             LABEL   BYTE
                DB      '(2F6.2)'
cb76            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f76, SEG f76, 10, 1
f76             LABEL   BYTE
                DB      '(1X,2F8.3)'
l1              LABEL   BYTE
                DD      0
l2              LABEL   BYTE
                DW      00000h
                DW      00000h
l3              LABEL   BYTE
                DD      0
l4              LABEL   BYTE
                DB      '------'
l5              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
l6              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v131            LABEL   BYTE
                DB      49, 44, 32, 50, 46, 53, 44, 32, 84, 44, 32, 39, 105, 116, 39, 39
                DB      115, 39, 32, 40, 49, 46, 48, 44, 45, 50, 46, 48, 41, 32, 49, 46
                DB      48, 68, 45, 51, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32
                DB      32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32
cb77            DB      1, 1, 0, 1
                DB      2, 0
                DW      OFFSET DGROUP:v131, SEG v131, 60, 1
l7              LABEL   BYTE
                DD      0
                DD      0
                DD      0
                DD      0
                DD      0
                DD      0
v133            LABEL   BYTE
                DB      '3*7 2* ,5                     '
cb78            DB      1, 1, 0, 1
                DB      2, 0
                DW      OFFSET DGROUP:v133, SEG v133, 30, 1
l8              LABEL   BYTE
                DD      -1
                DD      -1
                DD      -1
l9              LABEL   BYTE
                DW      00000h
                DW      00000h
v136            LABEL   BYTE
                DB      '1 2 / 3 4                     '
cb79            DB      1, 1, 0, 1
                DB      2, 0
                DW      OFFSET DGROUP:v136, SEG v136, 30, 1
l10             LABEL   BYTE
                DD      0
                DD      0
l11             LABEL   BYTE
                DB      '-----'
l12             LABEL   BYTE
                DB      '---'
v140            LABEL   BYTE
                DB      '10,                 '
                DB      '  20 abc            '
                DB      44, 50, 42, 39, 120, 39, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32
                DB      32, 32, 32, 32
cb80            DB      1, 1, 0, 1
                DB      2, 0
                DW      OFFSET DGROUP:v140, SEG v140, 20, 3
cb81            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f81, SEG f81, 41, 1
f81             LABEL   BYTE
                DB      '(1X,I3,1PE16.8,L2,1X,A,1P2E16.8,1PE25.16)'
cb82            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f82, SEG f82, 16, 1
f82             LABEL   BYTE
                DB      '(1X,9I4,1PE16.8)'
cb83            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f83, SEG f83, 23, 1
f83             LABEL   BYTE
                DB      40, 49, 88, 44, 50, 73, 52, 44, 49, 88, 44, 65, 44, 39, 124, 39
                DB      44, 65, 44, 39, 124, 39, 41
w1              LABEL   BYTE
                DD      1
                DD      2
                DD      3
w2              LABEL   BYTE
                DW      00000h
                DW      03F00h
                DW      00000h
                DW      03FA0h
                DW      00000h
                DW      0C040h
wbuf            LABEL   BYTE
                DB      '????????????????????'
                DB      '????????????????????'
                DB      '????????????????????'
cb84            DB      2, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f84, SEG f84, 11, 1
                DB      2, 0
                DW      OFFSET DGROUP:wbuf, SEG wbuf, 20, 3
f84             LABEL   BYTE
                DB      '(3I3/3F6.2)'
cb85            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f85, SEG f85, 14, 1
f85             LABEL   BYTE
                DB      40, 49, 88, 44, 39, 91, 39, 44, 65, 44, 39, 93, 39, 41
_DATA           ENDS
                END
