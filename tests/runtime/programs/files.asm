; Files: OPEN, formatted, unformatted and direct READ and WRITE, REWIND, BACKSPACE, INQUIRE, CLOSE.
; The statement table of a test program (see driver.asm); its FORTRAN twin is
; files.f, whose output gfortran prints for comparison.
                .8086
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
DGROUP          GROUP   _DATA

_DATA           SEGMENT
                PUBLIC  statements
statements      LABEL   WORD
                DW      OFFSET DGROUP:cb1, 0FFFFh
                DW      OFFSET DGROUP:cb2, 2
                DW      OFFSET DGROUP:a1, 2, 4, 3
                DW      OFFSET DGROUP:a2, 3, 4, 3
                DW      OFFSET DGROUP:cb3, 3
                DW      OFFSET DGROUP:a3, 2, 4, 1
                DW      OFFSET DGROUP:a4, 8, 5, 1
                DW      OFFSET DGROUP:a5, 4, 8, 1
                DW      OFFSET DGROUP:cb4, 1
                DW      OFFSET DGROUP:a6, 8, 8, 1
                DW      OFFSET DGROUP:cb5, 0FFFFh
                DW      OFFSET DGROUP:cb6, 2
                DW      OFFSET DGROUP:b1, 2, 4, 3
                DW      OFFSET DGROUP:b2, 3, 4, 3
                DW      OFFSET DGROUP:cb7, 3
                DW      OFFSET DGROUP:b3, 2, 4, 1
                DW      OFFSET DGROUP:b4, 8, 5, 1
                DW      OFFSET DGROUP:b5, 4, 8, 1
                DW      OFFSET DGROUP:cb8, 0FFFFh
                DW      OFFSET DGROUP:cb9, 1
                DW      OFFSET DGROUP:b6, 2, 4, 1
                DW      OFFSET DGROUP:cb10, 1
                DW      OFFSET DGROUP:b7, 8, 8, 1
                DW      OFFSET DGROUP:cb11, 2
                DW      OFFSET DGROUP:b1, 2, 4, 3
                DW      OFFSET DGROUP:b2, 3, 4, 3
                DW      OFFSET DGROUP:cb12, 5
                DW      OFFSET DGROUP:b3, 2, 4, 1
                DW      OFFSET DGROUP:b4, 8, 5, 1
                DW      OFFSET DGROUP:b5, 4, 8, 1
                DW      OFFSET DGROUP:b6, 2, 4, 1
                DW      OFFSET DGROUP:b7, 8, 8, 1
                DW      OFFSET DGROUP:cb13, 0FFFFh
                DW      OFFSET DGROUP:cb14, 0FFFFh
                DW      OFFSET DGROUP:cb15, 3
                DW      OFFSET DGROUP:c1, 2, 4, 1
                DW      OFFSET DGROUP:c2, 3, 4, 1
                DW      OFFSET DGROUP:c3, 4, 8, 1
                DW      OFFSET DGROUP:cb16, 1
                DW      OFFSET DGROUP:c4, 1, 2, 4
                DW      OFFSET DGROUP:cb17, 0FFFFh
                DW      OFFSET DGROUP:cb18, 1
                DW      OFFSET DGROUP:e1, 2, 4, 1
                DW      OFFSET DGROUP:cb19, 1
                DW      OFFSET DGROUP:e2, 1, 2, 2
                DW      OFFSET DGROUP:cb20, 0FFFFh
                DW      OFFSET DGROUP:cb21, 1
                DW      OFFSET DGROUP:e3, 1, 2, 4
                DW      OFFSET DGROUP:cb22, 3
                DW      OFFSET DGROUP:e1, 2, 4, 1
                DW      OFFSET DGROUP:e2, 1, 2, 2
                DW      OFFSET DGROUP:e3, 1, 2, 4
                DW      OFFSET DGROUP:cb23, 0FFFFh
                DW      OFFSET DGROUP:cb24, 0FFFFh
                DW      OFFSET DGROUP:cb25, 2
                DW      OFFSET DGROUP:g1, 2, 4, 1
                DW      OFFSET DGROUP:g2, 3, 4, 1
                DW      OFFSET DGROUP:cb26, 1
                DW      OFFSET DGROUP:g3, 2, 4, 1
                DW      OFFSET DGROUP:cb27, 2
                DW      OFFSET DGROUP:h1, 2, 4, 1
                DW      OFFSET DGROUP:h2, 3, 4, 1
                DW      OFFSET DGROUP:cb28, 1
                DW      OFFSET DGROUP:h3, 2, 4, 1
                DW      OFFSET DGROUP:cb29, 0FFFFh
                DW      OFFSET DGROUP:cb30, 9
                DW      OFFSET DGROUP:h3, 2, 4, 1
                DW      OFFSET DGROUP:h1, 2, 4, 1
                DW      OFFSET DGROUP:h2, 3, 4, 1
                DW      OFFSET DGROUP:s1, 8, 10, 1
                DW      OFFSET DGROUP:s2, 8, 12, 1
                DW      OFFSET DGROUP:n1, 2, 4, 1
                DW      OFFSET DGROUP:n2, 2, 4, 1
                DW      OFFSET DGROUP:s3, 8, 3, 1
                DW      OFFSET DGROUP:s4, 8, 3, 1
                DW      OFFSET DGROUP:cb31, 0FFFFh
                DW      OFFSET DGROUP:cb32, 0FFFFh
                DW      OFFSET DGROUP:cb33, 2
                DW      OFFSET DGROUP:j1, 2, 4, 1
                DW      OFFSET DGROUP:j2, 8, 3, 1
                DW      OFFSET DGROUP:cb34, 1
                DW      OFFSET DGROUP:j3, 2, 4, 1
                DW      OFFSET DGROUP:cb35, 2
                DW      OFFSET DGROUP:k1, 2, 4, 1
                DW      OFFSET DGROUP:k2, 8, 3, 1
                DW      OFFSET DGROUP:cb36, 2
                DW      OFFSET DGROUP:k1, 2, 4, 1
                DW      OFFSET DGROUP:k2, 8, 3, 1
                DW      OFFSET DGROUP:cb37, 0FFFFh
                DW      OFFSET DGROUP:cb38, 0FFFFh
                DW      OFFSET DGROUP:cb39, 0FFFFh
                DW      OFFSET DGROUP:cb40, 0FFFFh
                DW      OFFSET DGROUP:cb41, 1
                DW      OFFSET DGROUP:m1, 2, 4, 1
                DW      OFFSET DGROUP:cb42, 0FFFFh
                DW      OFFSET DGROUP:cb43, 1
                DW      OFFSET DGROUP:m2, 2, 4, 1
                DW      OFFSET DGROUP:cb44, 0FFFFh
                DW      OFFSET DGROUP:cb45, 0FFFFh
                DW      OFFSET DGROUP:cb46, 1
                DW      OFFSET DGROUP:m3, 2, 4, 1
                DW      OFFSET DGROUP:cb47, 0FFFFh
                DW      OFFSET DGROUP:cb48, 0FFFFh
                DW      OFFSET DGROUP:cb49, 6
                DW      OFFSET DGROUP:q1, 7, 4, 1
                DW      OFFSET DGROUP:q2, 7, 4, 1
                DW      OFFSET DGROUP:q3, 2, 4, 1
                DW      OFFSET DGROUP:q4, 7, 4, 1
                DW      OFFSET DGROUP:q5, 7, 4, 1
                DW      OFFSET DGROUP:m2, 2, 4, 1
                DW      0
cb1             DB      3, 0, 0, 3
                DB      1, 0
                DW      OFFSET DGROUP:cb1s0, SEG cb1s0, 4, 1
                DB      5, 0
                DW      OFFSET DGROUP:cb1s1, SEG cb1s1, 7, 1
                DB      6, 0
                DW      OFFSET DGROUP:cb1s2, SEG cb1s2, 7, 1
cb1s0           DD      7
cb1s1           DB      'SEQ.TXT'
cb1s2           DB      'UNKNOWN'
a1              LABEL   BYTE
                DD      1
                DD      2
                DD      3
a2              LABEL   BYTE
                DW      00000h
                DW      03F00h
                DW      00000h
                DW      0BFA0h
                DW      00000h
                DW      042C8h
cb2             DB      2, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f2, SEG f2, 11, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb2u, SEG cb2u, 4, 1
cb2u            DD      7
f2              LABEL   BYTE
                DB      '(3I5/3F8.3)'
a3              LABEL   BYTE
                DD      42
a4              LABEL   BYTE
                DB      'hello'
a5              LABEL   BYTE
                DW      0999Ah
                DW      09999h
                DW      09999h
                DW      03FB9h
cb3             DB      2, 1, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb3u, SEG cb3u, 4, 1
cb3u            DD      7
a6              LABEL   BYTE
                DB      'last one'
cb4             DB      2, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f4, SEG f4, 3, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb4u, SEG cb4u, 4, 1
cb4u            DD      7
f4              LABEL   BYTE
                DB      '(A)'
cb5             DB      6, 0, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb5s0, SEG cb5s0, 4, 1
cb5s0           DD      7
b1              LABEL   BYTE
                DD      0
                DD      0
                DD      0
b2              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
cb6             DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f6, SEG f6, 11, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb6u, SEG cb6u, 4, 1
cb6u            DD      7
f6              LABEL   BYTE
                DB      '(3I5/3F8.3)'
b3              LABEL   BYTE
                DD      0
b4              LABEL   BYTE
                DB      '-----'
b5              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
cb7             DB      1, 1, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb7u, SEG cb7u, 4, 1
cb7u            DD      7
cb8             DB      7, 0, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb8s0, SEG cb8s0, 4, 1
cb8s0           DD      7
b6              LABEL   BYTE
                DD      0
cb9             DB      1, 1, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb9u, SEG cb9u, 4, 1
cb9u            DD      7
b7              LABEL   BYTE
                DB      '--------'
cb10            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f10, SEG f10, 3, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb10u, SEG cb10u, 4, 1
cb10u           DD      7
f10             LABEL   BYTE
                DB      '(A)'
cb11            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f11, SEG f11, 17, 1
f11             LABEL   BYTE
                DB      '(1X,3I4,1P3E16.8)'
cb12            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f12, SEG f12, 29, 1
f12             LABEL   BYTE
                DB      '(1X,I4,1X,A,1PE25.16,I4,1X,A)'
cb13            DB      4, 0, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb13s0, SEG cb13s0, 4, 1
cb13s0          DD      7
cb14            DB      3, 0, 0, 4
                DB      1, 0
                DW      OFFSET DGROUP:cb14s0, SEG cb14s0, 4, 1
                DB      5, 0
                DW      OFFSET DGROUP:cb14s1, SEG cb14s1, 7, 1
                DB      8, 0
                DW      OFFSET DGROUP:cb14s2, SEG cb14s2, 11, 1
                DB      6, 0
                DW      OFFSET DGROUP:cb14s3, SEG cb14s3, 7, 1
cb14s0          DD      8
cb14s1          DB      'UNF.DAT'
cb14s2          DB      'UNFORMATTED'
cb14s3          DB      'UNKNOWN'
c1              LABEL   BYTE
                DD      7
c2              LABEL   BYTE
                DW      00000h
                DW      04020h
c3              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      0C008h
cb15            DB      2, 2, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb15u, SEG cb15u, 4, 1
cb15u           DD      8
c4              LABEL   BYTE
                DW      1
                DW      2
                DW      3
                DW      4
cb16            DB      2, 2, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb16u, SEG cb16u, 4, 1
cb16u           DD      8
cb17            DB      6, 0, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb17s0, SEG cb17s0, 4, 1
cb17s0          DD      8
e1              LABEL   BYTE
                DD      0
cb18            DB      1, 2, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb18u, SEG cb18u, 4, 1
cb18u           DD      8
e2              LABEL   BYTE
                DW      0
                DW      0
cb19            DB      1, 2, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb19u, SEG cb19u, 4, 1
cb19u           DD      8
cb20            DB      7, 0, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb20s0, SEG cb20s0, 4, 1
cb20s0          DD      8
e3              LABEL   BYTE
                DW      0
                DW      0
                DW      0
                DW      0
cb21            DB      1, 2, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb21u, SEG cb21u, 4, 1
cb21u           DD      8
cb22            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f22, SEG f22, 15, 1
f22             LABEL   BYTE
                DB      '(1X,I4,2I3,4I3)'
cb23            DB      4, 0, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb23s0, SEG cb23s0, 4, 1
cb23s0          DD      8
cb24            DB      3, 0, 0, 4
                DB      1, 0
                DW      OFFSET DGROUP:cb24s0, SEG cb24s0, 4, 1
                DB      5, 0
                DW      OFFSET DGROUP:cb24s1, SEG cb24s1, 7, 1
                DB      7, 0
                DW      OFFSET DGROUP:cb24s2, SEG cb24s2, 6, 1
                DB      9, 0
                DW      OFFSET DGROUP:cb24s3, SEG cb24s3, 4, 1
cb24s0          DD      9
cb24s1          DB      'DIR.DAT'
cb24s2          DB      'DIRECT'
cb24s3          DD      8
g1              LABEL   BYTE
                DD      3
g2              LABEL   BYTE
                DW      00000h
                DW      03F40h
cb25            DB      2, 2, 0, 2
                DB      4, 0
                DW      OFFSET DGROUP:cb25r, SEG cb25r, 4, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb25u, SEG cb25u, 4, 1
cb25u           DD      9
cb25r           DD      3
g3              LABEL   BYTE
                DD      1
cb26            DB      2, 2, 0, 2
                DB      4, 0
                DW      OFFSET DGROUP:cb26r, SEG cb26r, 4, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb26u, SEG cb26u, 4, 1
cb26u           DD      9
cb26r           DD      1
h1              LABEL   BYTE
                DD      0
h2              LABEL   BYTE
                DW      00000h
                DW      00000h
cb27            DB      1, 2, 0, 2
                DB      4, 0
                DW      OFFSET DGROUP:cb27r, SEG cb27r, 4, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb27u, SEG cb27u, 4, 1
cb27u           DD      9
cb27r           DD      3
h3              LABEL   BYTE
                DD      0
cb28            DB      1, 2, 0, 2
                DB      4, 0
                DW      OFFSET DGROUP:cb28r, SEG cb28r, 4, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb28u, SEG cb28u, 4, 1
cb28u           DD      9
cb28r           DD      1
s1              LABEL   BYTE
                DB      '?         '
s2              LABEL   BYTE
                DB      '?           '
n1              LABEL   BYTE
                DD      0
n2              LABEL   BYTE
                DD      0
s3              LABEL   BYTE
                DB      '?  '
s4              LABEL   BYTE
                DB      '?  '
cb29            DB      5, 0, 0, 7
                DB      1, 0
                DW      OFFSET DGROUP:cb29s0, SEG cb29s0, 4, 1
                DB      7, 0
                DW      OFFSET DGROUP:s1, SEG s1, 10, 1
                DB      8, 0
                DW      OFFSET DGROUP:s2, SEG s2, 12, 1
                DB      9, 0
                DW      OFFSET DGROUP:n1, SEG n1, 4, 1
                DB      20, 0
                DW      OFFSET DGROUP:n2, SEG n2, 4, 1
                DB      17, 0
                DW      OFFSET DGROUP:s3, SEG s3, 3, 1
                DB      16, 0
                DW      OFFSET DGROUP:s4, SEG s4, 3, 1
cb29s0          DD      9
cb30            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f30, SEG f30, 37, 1
f30             LABEL   BYTE
                DB      '(1X,2I4,F6.2,1X,A,1X,A,2I4,1X,A,1X,A)'
cb31            DB      4, 0, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb31s0, SEG cb31s0, 4, 1
cb31s0          DD      9
cb32            DB      3, 0, 0, 5
                DB      1, 0
                DW      OFFSET DGROUP:cb32s0, SEG cb32s0, 4, 1
                DB      5, 0
                DW      OFFSET DGROUP:cb32s1, SEG cb32s1, 8, 1
                DB      7, 0
                DW      OFFSET DGROUP:cb32s2, SEG cb32s2, 6, 1
                DB      8, 0
                DW      OFFSET DGROUP:cb32s3, SEG cb32s3, 9, 1
                DB      9, 0
                DW      OFFSET DGROUP:cb32s4, SEG cb32s4, 4, 1
cb32s0          DD      10
cb32s1          DB      'FDIR.TXT'
cb32s2          DB      'DIRECT'
cb32s3          DB      'FORMATTED'
cb32s4          DD      12
j1              LABEL   BYTE
                DD      22
j2              LABEL   BYTE
                DB      'two'
cb33            DB      2, 0, 0, 3
                DB      4, 0
                DW      OFFSET DGROUP:cb33r, SEG cb33r, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:f33, SEG f33, 6, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb33u, SEG cb33u, 4, 1
cb33u           DD      10
cb33r           DD      2
f33             LABEL   BYTE
                DB      '(I5,A)'
j3              LABEL   BYTE
                DD      11
cb34            DB      2, 0, 0, 3
                DB      4, 0
                DW      OFFSET DGROUP:cb34r, SEG cb34r, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:f34, SEG f34, 4, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb34u, SEG cb34u, 4, 1
cb34u           DD      10
cb34r           DD      1
f34             LABEL   BYTE
                DB      '(I5)'
k1              LABEL   BYTE
                DD      0
k2              LABEL   BYTE
                DB      '---'
cb35            DB      1, 0, 0, 3
                DB      4, 0
                DW      OFFSET DGROUP:cb35r, SEG cb35r, 4, 1
                DB      3, 0
                DW      OFFSET DGROUP:f35, SEG f35, 6, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb35u, SEG cb35u, 4, 1
cb35u           DD      10
cb35r           DD      2
f35             LABEL   BYTE
                DB      '(I5,A)'
cb36            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f36, SEG f36, 9, 1
f36             LABEL   BYTE
                DB      '(1X,I5,A)'
cb37            DB      4, 0, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb37s0, SEG cb37s0, 4, 1
cb37s0          DD      10
q1              LABEL   BYTE
                DD      0
q2              LABEL   BYTE
                DD      0
q3              LABEL   BYTE
                DD      0
cb38            DB      5, 0, 0, 4
                DB      5, 0
                DW      OFFSET DGROUP:cb38s0, SEG cb38s0, 7, 1
                DB      11, 0
                DW      OFFSET DGROUP:q1, SEG q1, 4, 1
                DB      12, 0
                DW      OFFSET DGROUP:q2, SEG q2, 4, 1
                DB      13, 0
                DW      OFFSET DGROUP:q3, SEG q3, 4, 1
cb38s0          DB      'SEQ.TXT'
q4              LABEL   BYTE
                DD      1
cb39            DB      5, 0, 0, 2
                DB      5, 0
                DW      OFFSET DGROUP:cb39s0, SEG cb39s0, 8, 1
                DB      11, 0
                DW      OFFSET DGROUP:q4, SEG q4, 4, 1
cb39s0          DB      'NONE.TXT'
cb40            DB      3, 0, 0, 3
                DB      1, 0
                DW      OFFSET DGROUP:cb40s0, SEG cb40s0, 4, 1
                DB      6, 0
                DW      OFFSET DGROUP:cb40s1, SEG cb40s1, 7, 1
                DB      8, 0
                DW      OFFSET DGROUP:cb40s2, SEG cb40s2, 9, 1
cb40s0          DD      11
cb40s1          DB      'SCRATCH'
cb40s2          DB      'FORMATTED'
m1              LABEL   BYTE
                DD      5
cb41            DB      2, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f41, SEG f41, 4, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb41u, SEG cb41u, 4, 1
cb41u           DD      11
f41             LABEL   BYTE
                DB      '(I3)'
cb42            DB      6, 0, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb42s0, SEG cb42s0, 4, 1
cb42s0          DD      11
m2              LABEL   BYTE
                DD      0
cb43            DB      1, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f43, SEG f43, 4, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb43u, SEG cb43u, 4, 1
cb43u           DD      11
f43             LABEL   BYTE
                DB      '(I3)'
cb44            DB      4, 0, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb44s0, SEG cb44s0, 4, 1
cb44s0          DD      11
cb45            DB      3, 0, 0, 2
                DB      1, 0
                DW      OFFSET DGROUP:cb45s0, SEG cb45s0, 4, 1
                DB      5, 0
                DW      OFFSET DGROUP:cb45s1, SEG cb45s1, 8, 1
cb45s0          DD      12
cb45s1          DB      'GONE.TXT'
m3              LABEL   BYTE
                DD      1
cb46            DB      2, 0, 0, 2
                DB      3, 0
                DW      OFFSET DGROUP:f46, SEG f46, 4, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb46u, SEG cb46u, 4, 1
cb46u           DD      12
f46             LABEL   BYTE
                DB      '(I3)'
cb47            DB      4, 0, 0, 2
                DB      1, 0
                DW      OFFSET DGROUP:cb47s0, SEG cb47s0, 4, 1
                DB      6, 0
                DW      OFFSET DGROUP:cb47s1, SEG cb47s1, 6, 1
cb47s0          DD      12
cb47s1          DB      'DELETE'
q5              LABEL   BYTE
                DD      1
cb48            DB      5, 0, 0, 2
                DB      5, 0
                DW      OFFSET DGROUP:cb48s0, SEG cb48s0, 8, 1
                DB      11, 0
                DW      OFFSET DGROUP:q5, SEG q5, 4, 1
cb48s0          DB      'GONE.TXT'
cb49            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f49, SEG f49, 18, 1
f49             LABEL   BYTE
                DB      '(1X,2L2,I4,2L2,I4)'
_DATA           ENDS
                END
