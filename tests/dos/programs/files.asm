; The handle services on a file of the folder, one line per answer (see print_answer;
; after a seek BX shows DX, the high word of the position):
;   CREATE   3Ch of DATA.TXT: handle 5
;   WRITE    40h of 11 bytes, a Ctrl-Z and a zero among them
;   START    42h 00h to 0
;   READ     3Fh of 100 bytes: the 11 there are, then the bytes themselves on a line
;   EOF      3Fh at the end: no error, 0 bytes
;   PAST     42h 00h to 1000h, beyond the end; PASTREAD 3Fh there: 0 bytes
;   EXTEND   40h of one byte at 1000h: the file grows, the gap reads as zeros
;   END      42h 02h: the size, 1001h; BACK 42h 01h by -2; BEFORE 42h 01h by -10000h,
;            which MS-DOS allows: the position wraps
;   BADSEEK  42h 03h: error 1
;   CLOSE    3Eh, then again: error 6
;   OPEN     3Dh 00h of "data.txt": read-only, so WRITERO 40h gives error 5
;   OPENWO   3Dh 01h, write-only, so READWO 3Fh gives error 5
;   BADMODE  3Dh with access 3, then with sharing 5, then with bit 3: error 12 (0Ch)
;   MISSING  3Dh of NONE.TXT: error 2; NODIR of NODIR\X.TXT: error 3
;   EMPTY    3Ch of DATA2.TXT over a file of 3 bytes: emptied (END2 0)
;   ZERO     40h of 0 bytes after 42h to 5: the file is made 5 bytes long (END3 5)
;   DELETE   41h of DATA2.TXT, then again: error 2
;   CON      3Dh 02h of CON: a handle; writing to it writes to the console
;   NUL      3Dh of NUL: writes are taken, NULREAD 3Fh gives 0 bytes
        .8086
        EXTRN   print_answer:NEAR, print_carry:NEAR, print_newline:NEAR
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
start:  mov     ax, DGROUP
        mov     ds, ax
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, OFFSET DGROUP:data_name
        int     21h
        mov     handle, ax
        mov     dx, OFFSET DGROUP:create_label
        call    print_answer

        mov     ah, 40h
        mov     bx, handle
        mov     cx, content_length
        mov     dx, OFFSET DGROUP:content
        int     21h
        mov     dx, OFFSET DGROUP:write_label
        call    print_answer

        xor     cx, cx
        xor     dx, dx
        mov     al, 0
        mov     di, OFFSET DGROUP:start_label
        call    seek

        mov     ah, 3Fh
        mov     bx, handle
        mov     cx, 100
        mov     dx, OFFSET DGROUP:buffer
        int     21h
        mov     dx, OFFSET DGROUP:read_label
        call    print_answer
        mov     cx, ax
        mov     ah, 40h
        mov     bx, 1
        mov     dx, OFFSET DGROUP:buffer
        int     21h
        call    print_newline
        mov     ah, 3Fh
        mov     bx, handle
        mov     cx, 100
        mov     dx, OFFSET DGROUP:buffer
        int     21h
        mov     dx, OFFSET DGROUP:eof_label
        call    print_answer

        xor     cx, cx
        mov     dx, 1000h
        mov     al, 0
        mov     di, OFFSET DGROUP:past_label
        call    seek
        mov     ah, 3Fh
        mov     bx, handle
        mov     cx, 100
        mov     dx, OFFSET DGROUP:buffer
        int     21h
        mov     dx, OFFSET DGROUP:pastread_label
        call    print_answer
        mov     ah, 40h
        mov     bx, handle
        mov     cx, 1
        mov     dx, OFFSET DGROUP:content
        int     21h
        mov     dx, OFFSET DGROUP:extend_label
        call    print_answer

        xor     cx, cx
        xor     dx, dx
        mov     al, 2
        mov     di, OFFSET DGROUP:end_label
        call    seek
        mov     cx, 0FFFFh
        mov     dx, 0FFFEh
        mov     al, 1
        mov     di, OFFSET DGROUP:back_label
        call    seek
        mov     cx, 0FFFFh
        xor     dx, dx
        mov     al, 1
        mov     di, OFFSET DGROUP:before_label
        call    seek
        xor     cx, cx
        xor     dx, dx
        mov     al, 3
        mov     di, OFFSET DGROUP:badseek_label
        call    seek

        mov     bx, handle
        call    close
        mov     bx, handle
        mov     ah, 3Eh
        int     21h
        mov     dx, OFFSET DGROUP:close_label
        call    print_answer

        mov     ax, 3D00h
        mov     dx, OFFSET DGROUP:lower_name
        int     21h
        mov     handle, ax
        mov     dx, OFFSET DGROUP:open_label
        call    print_answer
        mov     ah, 40h
        mov     bx, handle
        mov     cx, 1
        mov     dx, OFFSET DGROUP:content
        int     21h
        mov     dx, OFFSET DGROUP:writero_label
        call    print_answer
        mov     bx, handle
        call    close

        mov     ax, 3D01h
        mov     dx, OFFSET DGROUP:data_name
        int     21h
        mov     handle, ax
        mov     dx, OFFSET DGROUP:openwo_label
        call    print_answer
        mov     ah, 3Fh
        mov     bx, handle
        mov     cx, 1
        mov     dx, OFFSET DGROUP:buffer
        int     21h
        mov     dx, OFFSET DGROUP:readwo_label
        call    print_answer
        mov     bx, handle
        call    close

        mov     ax, 3D03h
        call    badmode
        mov     ax, 3D50h
        call    badmode
        mov     ax, 3D08h
        call    badmode

        mov     ax, 3D00h
        mov     dx, OFFSET DGROUP:none_name
        int     21h
        mov     dx, OFFSET DGROUP:missing_label
        call    print_answer
        mov     ax, 3D00h
        mov     dx, OFFSET DGROUP:nodir_name
        int     21h
        mov     dx, OFFSET DGROUP:nodir_label
        call    print_answer

        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, OFFSET DGROUP:data2_name
        int     21h
        mov     handle, ax
        mov     dx, OFFSET DGROUP:empty_label
        call    print_answer
        xor     cx, cx
        xor     dx, dx
        mov     al, 2
        mov     di, OFFSET DGROUP:end2_label
        call    seek
        xor     cx, cx
        mov     dx, 5
        mov     al, 0
        mov     di, OFFSET DGROUP:to5_label
        call    seek
        mov     ah, 40h
        mov     bx, handle
        xor     cx, cx
        int     21h
        mov     dx, OFFSET DGROUP:zero_label
        call    print_answer
        xor     cx, cx
        xor     dx, dx
        mov     al, 2
        mov     di, OFFSET DGROUP:end3_label
        call    seek
        mov     bx, handle
        call    close
        mov     cx, 2
again:  mov     ah, 41h
        mov     dx, OFFSET DGROUP:data2_name
        int     21h
        mov     dx, OFFSET DGROUP:delete_label
        call    print_answer
        loop    again

        mov     ax, 3D02h
        mov     dx, OFFSET DGROUP:con_name
        int     21h
        mov     handle, ax
        mov     dx, OFFSET DGROUP:con_label
        call    print_answer
        mov     ah, 40h
        mov     bx, handle
        mov     cx, con_text_length
        mov     dx, OFFSET DGROUP:con_text
        int     21h
        mov     bx, handle
        call    close
        mov     ax, 3D02h
        mov     dx, OFFSET DGROUP:nul_name
        int     21h
        mov     handle, ax
        mov     ah, 40h
        mov     bx, handle
        mov     cx, content_length
        mov     dx, OFFSET DGROUP:content
        int     21h
        mov     dx, OFFSET DGROUP:nul_label
        call    print_answer
        mov     ah, 3Fh
        mov     bx, handle
        mov     cx, 10
        mov     dx, OFFSET DGROUP:buffer
        int     21h
        mov     dx, OFFSET DGROUP:nulread_label
        call    print_answer
        mov     bx, handle
        call    close
        mov     ax, 4C00h
        int     21h

; AL = origin, CX:DX = distance, DI = label: 42h on the file, then the answer with DX in BX.
seek    PROC NEAR
        mov     ah, 42h
        mov     bx, handle
        int     21h
        mov     bx, dx
        mov     dx, di
        call    print_answer
        ret
seek    ENDP

; BX = handle: 3Eh, then CLOSE and the carry.
close   PROC NEAR
        mov     ah, 3Eh
        int     21h
        mov     dx, OFFSET DGROUP:close_label
        call    print_carry
        ret
close   ENDP

; AX = 3Dh with a bad mode: the answer.
badmode PROC NEAR
        mov     dx, OFFSET DGROUP:data_name
        int     21h
        mov     dx, OFFSET DGROUP:badmode_label
        call    print_answer
        ret
badmode ENDP
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
handle  DW      0
data_name  DB   'C:\DATA.TXT', 0
lower_name DB   'data.txt', 0
data2_name DB   'DATA2.TXT', 0
none_name  DB   'NONE.TXT', 0
nodir_name DB   'NODIR\X.TXT', 0
con_name   DB   'CON', 0
nul_name   DB   'NUL', 0
content    DB   'LINE 1', 13, 10, 1Ah, 'Z', 0
content_length EQU $ - content
con_text   DB   'TO CON', 13, 10
con_text_length EQU $ - con_text
create_label   DB 'CREATE$'
write_label    DB 'WRITE$'
start_label    DB 'START$'
read_label     DB 'READ$'
eof_label      DB 'EOF$'
past_label     DB 'PAST$'
pastread_label DB 'PASTREAD$'
extend_label   DB 'EXTEND$'
end_label      DB 'END$'
back_label     DB 'BACK$'
before_label   DB 'BEFORE$'
badseek_label  DB 'BADSEEK$'
close_label    DB 'CLOSE$'
open_label     DB 'OPEN$'
writero_label  DB 'WRITERO$'
openwo_label   DB 'OPENWO$'
readwo_label   DB 'READWO$'
badmode_label  DB 'BADMODE$'
missing_label  DB 'MISSING$'
nodir_label    DB 'NODIR$'
empty_label    DB 'EMPTY$'
end2_label     DB 'END2$'
to5_label      DB 'TO5$'
zero_label     DB 'ZERO$'
end3_label     DB 'END3$'
delete_label   DB 'DELETE$'
con_label      DB 'CON$'
nul_label      DB 'NUL$'
nulread_label  DB 'NULREAD$'
buffer     DB   100 DUP (?)
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
