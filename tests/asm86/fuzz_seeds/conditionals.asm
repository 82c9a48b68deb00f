CODE    SEGMENT BYTE PUBLIC 'CODE'
DEBUG   EQU     1
IF1
        DB      1
ELSEIF2
        DB      2
ENDIF
IFB     <>
        DB      3
ELSEIFIDN <ax>, <AX>
        DB      4
ELSEIFDIFI <a>, <b>
        DB      5
ELSE
        DB      6
ENDIF
IFDEF   DEBUG
        .ERRNZ  DEBUG - 1
        .ERRB   <x>
ENDIF
CODE    ENDS
        END
