; READ from standard input through the asterisk unit and unit 5.
; The statement table of a test program (see driver.asm); its FORTRAN twin is
; rdstd.f, whose output gfortran prints for comparison.
                .8086
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
DGROUP          GROUP   _DATA

_DATA           SEGMENT
                PUBLIC  statements
statements      LABEL   WORD
                DW      OFFSET DGROUP:cb1, 2
                DW      OFFSET DGROUP:a1, 2, 4, 1
                DW      OFFSET DGROUP:a2, 3, 4, 1
                DW      OFFSET DGROUP:cb2, 4
                DW      OFFSET DGROUP:a3, 2, 4, 1
                DW      OFFSET DGROUP:a4, 4, 8, 1
                DW      OFFSET DGROUP:a5, 8, 5, 1
                DW      OFFSET DGROUP:a6, 2, 4, 1
                DW      OFFSET DGROUP:cb3, 1
                DW      OFFSET DGROUP:a7, 8, 20, 1
                DW      OFFSET DGROUP:cb4, 1
                DW      OFFSET DGROUP:a8, 3, 4, 3
                DW      OFFSET DGROUP:cb5, 6
                DW      OFFSET DGROUP:a1, 2, 4, 1
                DW      OFFSET DGROUP:a2, 3, 4, 1
                DW      OFFSET DGROUP:a3, 2, 4, 1
                DW      OFFSET DGROUP:a4, 4, 8, 1
                DW      OFFSET DGROUP:a5, 8, 5, 1
                DW      OFFSET DGROUP:a6, 2, 4, 1
                DW      OFFSET DGROUP:cb6, 2
                DW      OFFSET DGROUP:a7, 8, 20, 1
                DW      OFFSET DGROUP:a8, 3, 4, 3
                DW      0
a1              LABEL   BYTE
                DD      0
a2              LABEL   BYTE
                DW      00000h
                DW      00000h
cb1             DB      1, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f1, SEG f1, 10, 1
f1              LABEL   BYTE
                DB      '(I5,F10.0)'
a3              LABEL   BYTE
                DD      0
a4              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
a5              LABEL   BYTE
                DB      '-----'
a6              LABEL   BYTE
                DD      9
cb2             DB      1, 1, 0, 1
                DB      1, 0
                DW      OFFSET DGROUP:cb2u, SEG cb2u, 4, 1
cb2u            DD      5
a7              LABEL   BYTE
                DB      '?                   '
cb3             DB      1, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f3, SEG f3, 3, 1
f3              LABEL   BYTE
                DB      '(A)'
a8              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
cb4             DB      1, 1, 0, 0
cb5             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f5, SEG f5, 35, 1
f5              LABEL   BYTE
                DB      '(1X,I5,1PE16.8,I4,1PE25.16,1X,A,I3)'
cb6             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f6, SEG f6, 23, 1
f6              LABEL   BYTE
                DB      40, 49, 88, 44, 39, 91, 39, 44, 65, 44, 39, 93, 39, 44, 49, 80
                DB      51, 69, 49, 54, 46, 56, 41
_DATA           ENDS
                END
