; Hello world as a COM program: one segment, entered at 100h, ended by a near RET to
; the INT 20h at PSP:0000.
        .8086
_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:_TEXT
        ORG     100h
start:  mov     dx, OFFSET message
        mov     ah, 9
        int     21h
        mov     ah, 2
        mov     dl, '!'
        int     21h
        ret
message DB      'Hello, world', '$'
_TEXT   ENDS
        END     start
