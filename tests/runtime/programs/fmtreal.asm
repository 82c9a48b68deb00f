; Formatted WRITE of REAL, DOUBLE PRECISION and COMPLEX items with F, E, D and G.
; The statement table of a test program (see driver.asm); its FORTRAN twin is
; fmtreal.f, whose output gfortran prints for comparison.
                .8086
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
DGROUP          GROUP   _DATA

_DATA           SEGMENT
                PUBLIC  statements
statements      LABEL   WORD
                DW      OFFSET DGROUP:cb1, 1
                DW      OFFSET DGROUP:v1, 4, 8, 7
                DW      OFFSET DGROUP:cb2, 1
                DW      OFFSET DGROUP:v2, 4, 8, 3
                DW      OFFSET DGROUP:cb3, 3
                DW      OFFSET DGROUP:v3, 3, 4, 5
                DW      OFFSET DGROUP:v4, 4, 8, 1
                DW      OFFSET DGROUP:v5, 3, 4, 2
                DW      OFFSET DGROUP:cb4, 1
                DW      OFFSET DGROUP:v6, 3, 4, 6
                DW      OFFSET DGROUP:cb5, 1
                DW      OFFSET DGROUP:v7, 3, 4, 6
                DW      OFFSET DGROUP:cb6, 1
                DW      OFFSET DGROUP:v8, 3, 4, 4
                DW      OFFSET DGROUP:cb7, 2
                DW      OFFSET DGROUP:v9, 3, 4, 2
                DW      OFFSET DGROUP:v10, 4, 8, 2
                DW      OFFSET DGROUP:cb8, 3
                DW      OFFSET DGROUP:v11, 3, 4, 3
                DW      OFFSET DGROUP:v12, 4, 8, 1
                DW      OFFSET DGROUP:v13, 3, 4, 2
                DW      OFFSET DGROUP:cb9, 1
                DW      OFFSET DGROUP:v14, 3, 4, 5
                DW      OFFSET DGROUP:cb10, 1
                DW      OFFSET DGROUP:v15, 3, 4, 4
                DW      OFFSET DGROUP:cb11, 1
                DW      OFFSET DGROUP:v16, 3, 4, 4
                DW      OFFSET DGROUP:cb12, 1
                DW      OFFSET DGROUP:v17, 4, 8, 2
                DW      OFFSET DGROUP:cb13, 2
                DW      OFFSET DGROUP:v18, 3, 4, 3
                DW      OFFSET DGROUP:v19, 4, 8, 1
                DW      OFFSET DGROUP:cb14, 3
                DW      OFFSET DGROUP:v20, 3, 4, 1
                DW      OFFSET DGROUP:v21, 4, 8, 1
                DW      OFFSET DGROUP:v22, 3, 4, 1
                DW      OFFSET DGROUP:cb15, 1
                DW      OFFSET DGROUP:v23, 3, 4, 3
                DW      OFFSET DGROUP:cb16, 1
                DW      OFFSET DGROUP:v24, 4, 8, 4
                DW      OFFSET DGROUP:cb17, 1
                DW      OFFSET DGROUP:v25, 3, 4, 5
                DW      OFFSET DGROUP:cb18, 3
                DW      OFFSET DGROUP:v26, 3, 4, 3
                DW      OFFSET DGROUP:v27, 4, 8, 1
                DW      OFFSET DGROUP:v28, 3, 4, 1
                DW      OFFSET DGROUP:cb19, 2
                DW      OFFSET DGROUP:v29, 3, 4, 4
                DW      OFFSET DGROUP:v30, 4, 8, 1
                DW      OFFSET DGROUP:cb20, 1
                DW      OFFSET DGROUP:v31, 3, 4, 5
                DW      OFFSET DGROUP:cb21, 1
                DW      OFFSET DGROUP:v32, 3, 4, 7
                DW      OFFSET DGROUP:cb22, 1
                DW      OFFSET DGROUP:v33, 3, 4, 4
                DW      OFFSET DGROUP:cb23, 1
                DW      OFFSET DGROUP:v34, 3, 4, 6
                DW      OFFSET DGROUP:cb24, 2
                DW      OFFSET DGROUP:v35, 3, 4, 2
                DW      OFFSET DGROUP:v36, 5, 8, 1
                DW      OFFSET DGROUP:cb25, 1
                DW      OFFSET DGROUP:v37, 4, 8, 3
                DW      OFFSET DGROUP:cb26, 2
                DW      OFFSET DGROUP:v38, 3, 4, 2
                DW      OFFSET DGROUP:v39, 3, 4, 2
                DW      OFFSET DGROUP:cb27, 1
                DW      OFFSET DGROUP:v40, 3, 4, 4
                DW      OFFSET DGROUP:cb28, 1
                DW      OFFSET DGROUP:v41, 4, 8, 4
                DW      OFFSET DGROUP:cb29, 1
                DW      OFFSET DGROUP:v42, 3, 4, 4
                DW      OFFSET DGROUP:cb30, 1
                DW      OFFSET DGROUP:v43, 4, 8, 4
                DW      OFFSET DGROUP:cb31, 1
                DW      OFFSET DGROUP:v44, 6, 16, 1
                DW      0
v1              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      03FC0h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      03FD8h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      03FE4h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      03FE0h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      03FF8h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      04004h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      0BFE0h
cb1             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f1, SEG f1, 39, 1
f1              LABEL   BYTE
                DB      '(1X,F5.2,F5.2,F5.2,F4.0,F4.0,F4.0,F4.0)'
v2              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      03FD0h
                DW      06666h
                DW      06666h
                DW      06666h
                DW      03FD6h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      03FF1h
cb2             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f2, SEG f2, 22, 1
f2              LABEL   BYTE
                DB      '(1X,E10.1,E10.1,E12.3)'
v3              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      0D70Ah
                DW      0BD23h
                DW      0D70Ah
                DW      03C23h
                DW      0D70Ah
                DW      0BC23h
                DW      00000h
                DW      00000h
v4              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v5              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      08000h
cb3             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f3, SEG f3, 46, 1
f3              LABEL   BYTE
                DB      '(1X,F6.3,F6.1,F3.1,F4.1,E10.3,D10.3,F6.0,F8.3)'
v6              LABEL   BYTE
                DW      0E6B6h
                DW      04640h
                DW      0E6B6h
                DW      04640h
                DW      0E6B6h
                DW      04640h
                DW      0E6B6h
                DW      04640h
                DW      0E6B6h
                DW      04640h
                DW      0E6B6h
                DW      04640h
cb4             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f4, SEG f4, 51, 1
f4              LABEL   BYTE
                DB      '(1X,E12.4,E12.4E3,1PE12.4,-1PE12.4,2PE12.4,0PE12.4)'
v7              LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      0D70Ah
                DW      03C23h
                DW      0CCCDh
                DW      03DCCh
                DW      00000h
                DW      03F80h
                DW      0E400h
                DW      04640h
                DW      002F9h
                DW      05015h
cb5             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f5, SEG f5, 40, 1
f5              LABEL   BYTE
                DB      '(1X,G12.4,G12.4,G12.4,G12.4,G12.4,G12.4)'
v8              LABEL   BYTE
                DW      03E00h
                DW      0461Ch
                DW      0B296h
                DW      03DCCh
                DW      0985Fh
                DW      03DCCh
                DW      04F80h
                DW      047C3h
cb6             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f6, SEG f6, 28, 1
f6              LABEL   BYTE
                DB      '(1X,G12.4,G12.4,G12.4,G12.4)'
v9              LABEL   BYTE
                DW      002F9h
                DW      05015h
                DW      0E6FFh
                DW      02EDBh
v10             LABEL   BYTE
                DW      0C37Dh
                DW      02594h
                DW      049ADh
                DW      054B2h
                DW      0F7ACh
                DW      0154Eh
                DW      07E92h
                DW      01668h
cb7             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f7, SEG f7, 29, 1
f7              LABEL   BYTE
                DB      '(1X,E10.3E1,E9.3,E12.3,D12.3)'
v11             LABEL   BYTE
                DW      00000h
                DW      07F80h
                DW      00000h
                DW      0FF80h
                DW      00000h
                DW      07FC0h
v12             LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      07FF0h
v13             LABEL   BYTE
                DW      00000h
                DW      03F80h
                DW      00000h
                DW      04050h
cb8             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f8, SEG f8, 38, 1
f8              LABEL   BYTE
                DB      '(1X,F10.3,E12.4,F10.3,E12.4,F2.0,F3.1)'
v14             LABEL   BYTE
                DW      00000h
                DW      03FC0h
                DW      00000h
                DW      03FC0h
                DW      00000h
                DW      03FC0h
                DW      00000h
                DW      03FC0h
                DW      00000h
                DW      03FC0h
cb9             DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f9, SEG f9, 42, 1
f9              LABEL   BYTE
                DB      '(1X,2PF8.3,-2PF8.3,SP,F8.3,SS,F8.3,1PF8.3)'
v15             LABEL   BYTE
                DW      00000h
                DW      03F80h
                DW      00000h
                DW      03F80h
                DW      00000h
                DW      0BF80h
                DW      00000h
                DW      03F00h
cb10            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f10, SEG f10, 24, 1
f10             LABEL   BYTE
                DB      '(1X,E8.2,E7.2,E6.2,F5.3)'
v16             LABEL   BYTE
                DW      00000h
                DW      03F80h
                DW      05000h
                DW      047C3h
                DW      00000h
                DW      03F80h
                DW      05000h
                DW      047C3h
cb11            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f11, SEG f11, 32, 1
f11             LABEL   BYTE
                DB      '(1X,G10.3,G10.3,1PG10.3,1PG10.3)'
v17             LABEL   BYTE
                DW      0999Ah
                DW      09999h
                DW      09999h
                DW      03FB9h
                DW      0999Ah
                DW      09999h
                DW      09999h
                DW      03FB9h
cb12            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f12, SEG f12, 18, 1
f12             LABEL   BYTE
                DB      '(1X,F25.20,E30.20)'
v18             LABEL   BYTE
                DW      0F2CAh
                DW      07149h
                DW      00001h
                DW      00000h
                DW      00000h
                DW      00000h
v19             LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      03FF0h
cb13            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f13, SEG f13, 28, 1
f13             LABEL   BYTE
                DB      '(1X,F12.3,G15.7,G15.7,D15.7)'
v20             LABEL   BYTE
                DW      0E398h
                DW      0000Ah
v21             LABEL   BYTE
                DW      0E62Bh
                DW      08B70h
                DW      01268h
                DW      00000h
v22             LABEL   BYTE
                DW      0D699h
                DW      06258h
cb14            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f14, SEG f14, 22, 1
f14             LABEL   BYTE
                DB      '(1X,E12.3,E12.3,E12.3)'
v23             LABEL   BYTE
                DW      00000h
                DW      03F80h
                DW      00000h
                DW      04000h
                DW      00000h
                DW      04040h
cb15            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f15, SEG f15, 28, 1
f15             LABEL   BYTE
                DB      '(1X,SP,E12.3,G12.3,SS,G12.3)'
v24             LABEL   BYTE
                DW      09F2Eh
                DW      0A287h
                DW      042AEh
                DW      0547Dh
                DW      0C33Eh
                DW      04ED8h
                DW      07F7Dh
                DW      02B61h
                DW      0C37Dh
                DW      02594h
                DW      049ADh
                DW      054B2h
                DW      00000h
                DW      02000h
                DW      0A05Fh
                DW      04202h
cb16            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f16, SEG f16, 32, 1
f16             LABEL   BYTE
                DB      '(1X,E12.3,E12.3,E12.3E2,E12.3E1)'
v25             LABEL   BYTE
                DW      05C29h
                DW      0411Fh
                DW      0C28Fh
                DW      03F75h
                DW      00000h
                DW      03F00h
                DW      0C28Fh
                DW      0BF75h
                DW      05C29h
                DW      0C11Fh
cb17            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f17, SEG f17, 29, 1
f17             LABEL   BYTE
                DB      '(1X,F4.1,F3.1,F2.1,F4.1,F5.1)'
v26             LABEL   BYTE
                DW      00000h
                DW      03F80h
                DW      00000h
                DW      04118h
                DW      00000h
                DW      03F80h
v27             LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      03FF0h
v28             LABEL   BYTE
                DW      00000h
                DW      03F80h
cb18            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f18, SEG f18, 36, 1
f18             LABEL   BYTE
                DB      '(1X,G12.4E3,G8.1,G5.1,D12.4,E12.4E4)'
v29             LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      08000h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
v30             LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
cb19            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f19, SEG f19, 43, 1
f19             LABEL   BYTE
                DB      '(1X,1PE12.4,1PE12.4,1PG12.4,1PF8.2,1PD12.4)'
v31             LABEL   BYTE
                DW      00000h
                DW      08000h
                DW      0B717h
                DW      039D1h
                DW      00000h
                DW      08000h
                DW      0CCCDh
                DW      03E4Ch
                DW      00000h
                DW      00000h
cb20            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f20, SEG f20, 31, 1
f20             LABEL   BYTE
                DB      '(1X,E12.4,F8.3,G12.4,F3.0,F2.0)'
v32             LABEL   BYTE
                DW      00000h
                DW      07F80h
                DW      00000h
                DW      07FC0h
                DW      00000h
                DW      0FF80h
                DW      00000h
                DW      0FF80h
                DW      00000h
                DW      07F80h
                DW      00000h
                DW      0FF80h
                DW      00000h
                DW      0FF80h
cb21            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f21, SEG f21, 41, 1
f21             LABEL   BYTE
                DB      '(1X,F4.0,F10.3,F10.3,F3.0,F2.0,F7.0,F8.0)'
v33             LABEL   BYTE
                DW      00000h
                DW      03FC0h
                DW      00000h
                DW      03FC0h
                DW      00000h
                DW      03FC0h
                DW      00000h
                DW      03FC0h
cb22            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f22, SEG f22, 37, 1
f22             LABEL   BYTE
                DB      '(1X,3PE12.4,4PE12.4,5PE12.4,-3PE12.4)'
v34             LABEL   BYTE
                DW      078ECh
                DW      060ADh
                DW      0E508h
                DW      01E3Ch
                DW      0E508h
                DW      09E3Ch
                DW      0CCCDh
                DW      03DCCh
                DW      0C78Fh
                DW      03DCCh
                DW      0CC47h
                DW      03DCCh
cb23            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f23, SEG f23, 42, 1
f23             LABEL   BYTE
                DB      '(1X,G12.4E1,G12.4,G12.4,G12.4,G12.4,G12.4)'
v35             LABEL   BYTE
                DW      0E666h
                DW      04640h
                DW      0126Fh
                DW      0BA83h
v36             LABEL   BYTE
                DW      00000h
                DW      03F80h
                DW      00000h
                DW      04000h
cb24            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f24, SEG f24, 21, 1
f24             LABEL   BYTE
                DB      '(1X,F6.2,F6.2,2E12.4)'
v37             LABEL   BYTE
                DW      0FFFFh
                DW      0FFFFh
                DW      0FFFFh
                DW      07FEFh
                DW      00001h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      00010h
cb25            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f25, SEG f25, 24, 1
f25             LABEL   BYTE
                DB      '(1X,F30.1,E25.17,E25.17)'
v38             LABEL   BYTE
                DW      0425Fh
                DW      04DA2h
                DW      0F2CAh
                DW      03249h
v39             LABEL   BYTE
                DW      0FFFFh
                DW      07F7Fh
                DW      00000h
                DW      00080h
cb26            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f26, SEG f26, 28, 1
f26             LABEL   BYTE
                DB      '(1X,F12.9,F12.9,E16.9,E16.9)'
v40             LABEL   BYTE
                DW      00FDBh
                DW      04049h
                DW      0F854h
                DW      0C02Dh
                DW      0AAABh
                DW      03EAAh
                DW      0AAABh
                DW      03F2Ah
cb27            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f27, SEG f27, 11, 1
f27             LABEL   BYTE
                DB      '(1X,4F10.4)'
v41             LABEL   BYTE
                DW      02D18h
                DW      05444h
                DW      021FBh
                DW      04009h
                DW      05769h
                DW      08B14h
                DW      0BF0Ah
                DW      0C005h
                DW      05555h
                DW      05555h
                DW      05555h
                DW      03FD5h
                DW      05555h
                DW      05555h
                DW      05555h
                DW      03FE5h
cb28            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f28, SEG f28, 11, 1
f28             LABEL   BYTE
                DB      '(1X,4F10.4)'
v42             LABEL   BYTE
                DW      0E979h
                DW      042F6h
                DW      073F8h
                DW      03901h
                DW      00001h
                DW      00000h
                DW      09A2Eh
                DW      07E43h
cb29            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f29, SEG f29, 11, 1
f29             LABEL   BYTE
                DB      '(1X,4E15.7)'
v43             LABEL   BYTE
                DW      00000h
                DW      00040h
                DW      0CD65h
                DW      041CDh
                DW      00000h
                DW      02010h
                DW      0A05Fh
                DW      041E2h
                DW      0999Ah
                DW      09999h
                DW      09999h
                DW      03FA9h
                DW      0147Bh
                DW      047AEh
                DW      07AE1h
                DW      03F74h
cb30            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f30, SEG f30, 28, 1
f30             LABEL   BYTE
                DB      '(1X,F13.0,F13.0,F10.1,F10.2)'
v44             LABEL   BYTE
                DW      00000h
                DW      00000h
                DW      00000h
                DW      03FE0h
                DW      00000h
                DW      00000h
                DW      00000h
                DW      0BFD0h
cb31            DB      2, 0, 0, 1
                DB      3, 0
                DW      OFFSET DGROUP:f31, SEG f31, 10, 1
f31             LABEL   BYTE
                DB      '(1X,2F9.4)'
_DATA           ENDS
                END
