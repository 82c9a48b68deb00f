; Folders, names, attributes, dates and searches, one line per answer (see print_answer;
; a name after a line is one the service returned):
;   MKDIR    39h of SUB, then again: error 5
;   CHDIR    3Bh to SUB; CWD 47h: "SUB"; CREATE 3Ch of NEW.TXT lands in SUB
;   UP       3Bh to ..; CWD: the root, "" ; BADCD 3Bh to NONE: error 3
;   BADDRIVE 47h of drive 5 (E:): error 15 (0Fh)
;   RMFULL   3Ah of SUB, which is not empty: error 5; RMCUR 3Ah of the current folder: 16
;   ATTR     4300h of SUB\NEW.TXT: 20h (archive), of SUB: 10h; SETRO 4301h read-only,
;            then ATTR 21h, OPENRO 3D01h: error 5, DELRO 41h: error 5; SETRW back
;   BADATTR  4301h with the folder bit: error 5
;   RENAME   56h SUB\NEW.TXT to SUB\OLD.TXT; MOVE 56h SUB\OLD.TXT to MOVED.TXT (the
;            root); GONE 3Dh of the old name: error 2
;   NEWFILE  5Bh of MOVED.TXT: error 80 (50h); 5Bh of FRESH.TXT: a handle
;   SETDATE  5701h to 12:34:56 on 3 February 2001; GETDATE 5700h gives them back
;   DTA      1Ah, then 2Fh gives it back (BX); FIND 4Eh *.TXT and NEXT 4Fh: each name,
;            in order, then error 18 (12h)
;   FINDDIR  4Eh *.* with the folder bit: SUB as well; FINDSUB 4Eh SUB\*.* : ".", "..", ...
;   NOMATCH  4Eh *.XYZ: error 18; NOPATH 4Eh NODIR\*.*: error 3
;   DRIVE    19h: 2 (C:); SELECT 0Eh: 5 drives
;   SHARE    3D12h (deny all) of MOVED.TXT, then 3D40h: error 32 (20h); 3D20h (deny
;            write) twice: both open; then 3D01h: error 32
        .8086
        EXTRN   print_answer:NEAR, print_carry:NEAR, print_newline:NEAR
DGROUP  GROUP   _DATA, STACK

_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
start:  mov     ax, DGROUP
        mov     ds, ax
        push    ds
        pop     es
        mov     cx, 2
mk:     mov     ah, 39h
        mov     dx, OFFSET DGROUP:sub_name
        int     21h
        mov     dx, OFFSET DGROUP:mkdir_label
        call    print_answer
        loop    mk
        mov     ah, 3Bh
        mov     dx, OFFSET DGROUP:sub_name
        int     21h
        mov     dx, OFFSET DGROUP:chdir_label
        call    print_carry
        call    show_cwd
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, OFFSET DGROUP:new_name
        int     21h
        mov     bx, ax
        mov     dx, OFFSET DGROUP:create_label
        call    print_answer
        mov     ah, 3Eh
        int     21h
        mov     ah, 3Ah
        mov     dx, OFFSET DGROUP:root_sub
        int     21h
        mov     dx, OFFSET DGROUP:rmcur_label
        call    print_answer
        mov     ah, 3Bh
        mov     dx, OFFSET DGROUP:up_name
        int     21h
        mov     dx, OFFSET DGROUP:up_label
        call    print_carry
        call    show_cwd
        mov     ah, 3Bh
        mov     dx, OFFSET DGROUP:none_name
        int     21h
        mov     dx, OFFSET DGROUP:badcd_label
        call    print_answer
        mov     ah, 47h
        mov     dl, 5
        mov     si, OFFSET DGROUP:buffer
        int     21h
        mov     dx, OFFSET DGROUP:baddrive_label
        call    print_answer
        mov     ah, 3Ah
        mov     dx, OFFSET DGROUP:sub_name
        int     21h
        mov     dx, OFFSET DGROUP:rmfull_label
        call    print_answer

        mov     dx, OFFSET DGROUP:sub_new
        call    attr
        mov     dx, OFFSET DGROUP:sub_name
        call    attr
        mov     ax, 4301h
        mov     cx, 1
        mov     dx, OFFSET DGROUP:sub_new
        int     21h
        mov     dx, OFFSET DGROUP:setro_label
        call    print_carry
        mov     dx, OFFSET DGROUP:sub_new
        call    attr
        mov     ax, 3D01h
        mov     dx, OFFSET DGROUP:sub_new
        int     21h
        mov     dx, OFFSET DGROUP:openro_label
        call    print_answer
        mov     ah, 41h
        mov     dx, OFFSET DGROUP:sub_new
        int     21h
        mov     dx, OFFSET DGROUP:delro_label
        call    print_answer
        mov     ax, 4301h
        mov     cx, 20h
        mov     dx, OFFSET DGROUP:sub_new
        int     21h
        mov     dx, OFFSET DGROUP:setrw_label
        call    print_carry
        mov     ax, 4301h
        mov     cx, 10h
        mov     dx, OFFSET DGROUP:sub_new
        int     21h
        mov     dx, OFFSET DGROUP:badattr_label
        call    print_answer

        mov     ah, 56h
        mov     dx, OFFSET DGROUP:sub_new
        mov     di, OFFSET DGROUP:sub_old
        int     21h
        mov     dx, OFFSET DGROUP:rename_label
        call    print_carry
        mov     ah, 56h
        mov     dx, OFFSET DGROUP:sub_old
        mov     di, OFFSET DGROUP:moved_name
        int     21h
        mov     dx, OFFSET DGROUP:move_label
        call    print_carry
        mov     ax, 3D00h
        mov     dx, OFFSET DGROUP:sub_new
        int     21h
        mov     dx, OFFSET DGROUP:gone_label
        call    print_answer

        mov     ah, 5Bh
        xor     cx, cx
        mov     dx, OFFSET DGROUP:moved_name
        int     21h
        mov     dx, OFFSET DGROUP:newfile_label
        call    print_answer
        mov     ah, 5Bh
        xor     cx, cx
        mov     dx, OFFSET DGROUP:fresh_name
        int     21h
        mov     handle, ax
        mov     dx, OFFSET DGROUP:newfile_label
        call    print_answer
        mov     ax, 5701h
        mov     bx, handle
        mov     cx, 645Ch
        mov     dx, 2A43h
        int     21h
        mov     dx, OFFSET DGROUP:setdate_label
        call    print_carry
        mov     ax, 5700h
        mov     bx, handle
        int     21h
        mov     ax, cx
        mov     bx, dx
        mov     dx, OFFSET DGROUP:getdate_label
        call    print_answer
        mov     ah, 3Eh
        mov     bx, handle
        int     21h

        mov     ah, 1Ah
        mov     dx, OFFSET DGROUP:dta
        int     21h
        mov     ah, 2Fh
        int     21h
        mov     dx, OFFSET DGROUP:dta_label
        call    print_answer
        mov     dx, OFFSET DGROUP:txt_pattern
        xor     cx, cx
        mov     di, OFFSET DGROUP:find_label
        call    find
        mov     dx, OFFSET DGROUP:all_pattern
        mov     cx, 10h
        mov     di, OFFSET DGROUP:finddir_label
        call    find
        mov     dx, OFFSET DGROUP:sub_pattern
        mov     cx, 10h
        mov     di, OFFSET DGROUP:findsub_label
        call    find
        mov     dx, OFFSET DGROUP:xyz_pattern
        xor     cx, cx
        mov     di, OFFSET DGROUP:nomatch_label
        call    find
        mov     dx, OFFSET DGROUP:nodir_pattern
        xor     cx, cx
        mov     di, OFFSET DGROUP:nopath_label
        call    find

        mov     ah, 19h
        int     21h
        xor     ah, ah
        mov     dx, OFFSET DGROUP:drive_label
        call    print_answer
        mov     ah, 0Eh
        mov     dl, 2
        int     21h
        xor     ah, ah
        mov     dx, OFFSET DGROUP:select_label
        call    print_answer

        mov     ax, 3D12h
        call    share
        mov     bx, ax
        mov     ax, 3D40h
        call    share
        mov     ah, 3Eh
        int     21h
        mov     ax, 3D20h
        call    share
        mov     ax, 3D20h
        call    share
        mov     ax, 3D01h
        call    share
        mov     ax, 4C00h
        int     21h

; AX = 3Dh and a mode: opens MOVED.TXT and shows the answer; AX and BX kept.
share   PROC NEAR
        mov     dx, OFFSET DGROUP:moved_name
        int     21h
        mov     dx, OFFSET DGROUP:share_label
        call    print_answer
        ret
share   ENDP

; DS:DX = path: 4300h and the attributes (CX, shown as AX).
attr    PROC NEAR
        mov     ax, 4300h
        int     21h
        mov     ax, cx
        mov     dx, OFFSET DGROUP:attr_label
        call    print_answer
        ret
attr    ENDP

; 47h of the current drive, and the folder it names on a line.
show_cwd PROC NEAR
        mov     ah, 47h
        xor     dl, dl
        mov     si, OFFSET DGROUP:buffer
        int     21h
        mov     dx, OFFSET DGROUP:cwd_label
        call    print_answer
        mov     si, OFFSET DGROUP:buffer
        call    show
        ret
show_cwd ENDP

; DS:DX = pattern, CX = attributes, DI = label: 4Eh, then 4Fh until it fails, with each
; name found on a line after its answer.
find    PROC NEAR
        mov     ah, 4Eh
more:   int     21h
        jc      found_all
        push    dx
        mov     dx, di
        call    print_carry
        pop     dx
        mov     si, OFFSET DGROUP:dta + 1Eh
        call    show
        mov     ah, 4Fh
        jmp     more
found_all:
        mov     bx, 0
        mov     dx, di
        call    print_answer
        ret
find    ENDP

; DS:SI: a zero-ended name, written on a line of its own.
show    PROC NEAR
        push    ax
        push    bx
        push    cx
        push    dx
        mov     dx, si
        xor     cx, cx
measure: cmp     BYTE PTR [si], 0
        je      write
        inc     si
        inc     cx
        jmp     measure
write:  mov     ah, 40h
        mov     bx, 1
        int     21h
        call    print_newline
        pop     dx
        pop     cx
        pop     bx
        pop     ax
        ret
show    ENDP
_TEXT   ENDS

_DATA   SEGMENT WORD PUBLIC 'DATA'
handle  DW      0
sub_name    DB  'SUB', 0
root_sub    DB  '\SUB', 0
new_name    DB  'NEW.TXT', 0
up_name     DB  '..', 0
none_name   DB  'NONE', 0
sub_new     DB  'SUB\NEW.TXT', 0
sub_old     DB  'SUB/OLD.TXT', 0
moved_name  DB  'C:\MOVED.TXT', 0
fresh_name  DB  'FRESH.TXT', 0
txt_pattern DB  '*.TXT', 0
all_pattern DB  '*.*', 0
sub_pattern DB  'SUB\*.*', 0
xyz_pattern DB  '*.XYZ', 0
nodir_pattern DB 'NODIR\*.*', 0
mkdir_label    DB 'MKDIR$'
chdir_label    DB 'CHDIR$'
cwd_label      DB 'CWD$'
create_label   DB 'CREATE$'
up_label       DB 'UP$'
badcd_label    DB 'BADCD$'
baddrive_label DB 'BADDRIVE$'
rmfull_label   DB 'RMFULL$'
rmcur_label    DB 'RMCUR$'
attr_label     DB 'ATTR$'
setro_label    DB 'SETRO$'
openro_label   DB 'OPENRO$'
delro_label    DB 'DELRO$'
setrw_label    DB 'SETRW$'
badattr_label  DB 'BADATTR$'
rename_label   DB 'RENAME$'
move_label     DB 'MOVE$'
gone_label     DB 'GONE$'
newfile_label  DB 'NEWFILE$'
setdate_label  DB 'SETDATE$'
getdate_label  DB 'GETDATE$'
dta_label      DB 'DTA$'
find_label     DB 'FIND$'
finddir_label  DB 'FINDDIR$'
findsub_label  DB 'FINDSUB$'
nomatch_label  DB 'NOMATCH$'
nopath_label   DB 'NOPATH$'
drive_label    DB 'DRIVE$'
select_label   DB 'SELECT$'
share_label    DB 'SHARE$'
buffer  DB      64 DUP (0)
dta     DB      43 DUP (0)
_DATA   ENDS

STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
        END     start
