        .MODEL  LARGE, FORTRAN
        DOSSEG
        .STACK  100h
        .DATA
COUNT   DW      5
        .CONST
MSG     DB      'hi'
        .DATA?
BUF     DB      10 DUP (?)
        .FARDATA
FAR1    DB      1
        .CODE   ROUTINE_TEXT
        PUBLIC  ADDIT
ADDIT   PROC    USES SI DI, A:DWORD, B:DWORD
        les     bx, A
        mov     ax, es:[bx]
        les     bx, B
        add     ax, es:[bx]
        mov     si, @data
        mov     cx, @CodeSize + @DataSize
        ret
ADDIT   ENDP
        END
