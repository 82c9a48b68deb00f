; List-directed WRITE of REAL, DOUBLE PRECISION and COMPLEX items.
; The statement table of a test program (see driver.asm); its FORTRAN twin is
; lstreal.f, whose output gfortran prints for comparison.
                .8086
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
DGROUP          GROUP   _DATA

_DATA           SEGMENT
                PUBLIC  statements
statements      LABEL   WORD
                DW      OFFSET DGROUP:cb1, 1
                DW      OFFSET DGROUP:v1, 3, 4, 7
                DW      OFFSET DGROUP:cb2, 1
                DW      OFFSET DGROUP:v2, 4, 8, 5
                DW      OFFSET DGROUP:cb3, 2
                DW      OFFSET DGROUP:v3, 5, 8, 1
                DW      OFFSET DGROUP:v4, 6, 16, 1
                DW      OFFSET DGROUP:cb4, 1
                DW      OFFSET DGROUP:v5, 3, 4, 6
                DW      OFFSET DGROUP:cb5, 1
                DW      OFFSET DGROUP:v6, 3, 4, 3
                DW      OFFSET DGROUP:cb6, 1
                DW      OFFSET DGROUP:v7, 4, 8, 6
                DW      OFFSET DGROUP:cb7, 1
                DW      OFFSET DGROUP:v8, 3, 4, 5
                DW      OFFSET DGROUP:cb8, 1
                DW      OFFSET DGROUP:v9, 4, 8, 2
                DW      OFFSET DGROUP:cb9, 1
                DW      OFFSET DGROUP:v10, 5, 8, 2
                DW      OFFSET DGROUP:cb10, 5
                DW      OFFSET DGROUP:v11, 8, 1, 1
                DW      OFFSET DGROUP:v12, 3, 4, 1
                DW      OFFSET DGROUP:v13, 8, 1, 1
                DW      OFFSET DGROUP:v14, 5, 8, 1
                DW      OFFSET DGROUP:v15, 8, 1, 1
                DW      OFFSET DGROUP:cb11, 4
                DW      OFFSET DGROUP:v16, 2, 4, 1
                DW      OFFSET DGROUP:v17, 3, 4, 1
                DW      OFFSET DGROUP:v18, 7, 4, 1
                DW      OFFSET DGROUP:v19, 4, 8, 1
                DW      0
v1              LABEL   BYTE
                DW      00000h
                DW      03F80h
                DW      00000h
                DW      0C020h
                DW      002F9h
                DW      05015h
                DW      0E6FFh
                DW      02EDBh
                DW      0CCCDh
                DW      03DCCh
                DW      0B1E6h
                DW      07F61h
                DW      00000h
                DW      00000h
cb1             DB      2, 1, 0, 0
v2              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      03FF0h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      0C004h
                DW      0C37Dh
                DW      02594h
                DW      049ADh
                DW      054B2h
                DW      0999Ah
                DW      09999h
                DW      09999h
                DW      03FB9h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
cb2             DB      2, 1, 0, 0
v3              LABEL   BYTE
                DW      00000h
                DW      03F80h
                DW      00000h
                DW      0C000h
v4              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      03FF8h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      04004h
cb3             DB      2, 1, 0, 0
v5              LABEL   BYTE
                DW      09680h
                DW      04B18h
                DW      0BC20h
                DW      04CBEh
                DW      06B28h
                DW      04E6Eh
                DW      0CCCDh
                DW      03DCCh
                DW      0D70Ah
                DW      03C23h
                DW      0126Fh
                DW      03A83h
cb4             DB      2, 1, 0, 0
v6              LABEL   BYTE
                DW      0205Ah
                DW      047F1h
                DW      0BC20h
                DW      04CBEh
                DW      0C78Fh
                DW      03DCCh
cb5             DB      2, 1, 0, 0
v7              LABEL   BYTE
                DW      00000h
                DW      02000h
                DW      0A05Fh
                DW      04202h
                DW      068F1h
                DW      088E3h
                DW      0F8B5h
                DW      03EE4h
                DW      00F35h
                DW      0BA63h
                DW      069B4h
                DW      0437Bh
                DW      00000h
                DW      00000h
                DW      00000h
                DW      08000h
                DW      0A000h
                DW      085D8h
                DW      03457h
                DW      04376h
                DW      08000h
                DW      037E0h
                DW      0C379h
                DW      04341h
cb6             DB      2, 1, 0, 0
v8              LABEL   BYTE
                DW      00000h
                DW      07F80h
                DW      00000h
                DW      0FF80h
                DW      00000h
                DW      07FC0h
                DW      00000h
                DW      08000h
                DW      0E398h
                DW      0000Ah
cb7             DB      2, 1, 0, 0
v9              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      07FF0h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      0FFF0h
cb8             DB      2, 1, 0, 0
v10             LABEL   BYTE
                DW      002F9h
                DW      05015h
                DW      0E508h
                DW      09E3Ch
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
cb9             DB      2, 1, 0, 0
v11             LABEL   BYTE
                DB      'a'
v12             LABEL   BYTE
                DW      00000h
                DW      03FC0h
v13             LABEL   BYTE
                DB      'b'
v14             LABEL   BYTE
                DW      00000h
                DW      03F80h
                DW      00000h
                DW      03F80h
v15             LABEL   BYTE
                DB      'c'
cb10            DB      2, 1, 0, 0
v16             LABEL   BYTE
                DD      7
v17             LABEL   BYTE
                DW      00000h
                DW      04000h
v18             LABEL   BYTE
                DD      1
v19             LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      04008h
cb11            DB      2, 1, 0, 0
_DATA           ENDS
                END
