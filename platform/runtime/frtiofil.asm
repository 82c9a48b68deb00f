; FORTRAN run-time input/output: OPEN, CLOSE, INQUIRE, REWIND, BACKSPACE and ENDFILE.
;
; FRTIOAUX runs one of them from its control block over the MS-DOS handle services.
; OPEN: STATUS= OLD opens the file (for reading and writing, or for reading only where
; writing is refused), NEW creates it and fails when it exists, SCRATCH creates a file
; that CLOSE deletes, UNKNOWN (the default) opens it or creates it. FILE= absent: FORT.<n>
; (SCRATCH: FTMP<n>.TMP). ACCESS= SEQUENTIAL (default) or DIRECT with RECL=, FORM=
; FORMATTED (default for sequential) or UNFORMATTED (default for direct), BLANK= NULL
; or ZERO. OPEN of a connected unit with the same file (or no FILE=) changes its BLANK=
; only; with another file it closes the unit first.

                TITLE   FORTRAN run-time file statements
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  FRTIOAUX, open_default

STATEMENT_OPEN  EQU     3
STATEMENT_CLOSE EQU     4
STATEMENT_INQUIRE EQU   5
STATEMENT_REWIND EQU    6
STATEMENT_BACKSPACE EQU 7
STATEMENT_ENDFILE EQU   8
FORM_UNFORMATTED EQU    2
UNIT_NUMBER     EQU     1
SPEC_COUNT      EQU     21              ; codes 0 .. 20
S_UNIT          EQU     1
S_FILE          EQU     5
S_STATUS        EQU     6
S_ACCESS        EQU     7
S_FORM          EQU     8
S_RECL          EQU     9
S_BLANK         EQU     10
S_EXIST         EQU     11
S_OPENED        EQU     12
S_NUMBER        EQU     13
S_NAMED         EQU     14
S_NAME          EQU     15
S_SEQUENTIAL    EQU     16
S_DIRECT        EQU     17
S_FORMATTED     EQU     18
S_UNFORMATTED   EQU     19
S_NEXTREC       EQU     20
U_NUMBER        EQU     0
U_HANDLE        EQU     2
U_FLAGS         EQU     4
U_RECL          EQU     6
U_NEXTREC       EQU     8
U_NAME          EQU     12
NAME_ROOM       EQU     80
ENTRY_SIZE      EQU     92
UNIT_COUNT      EQU     16
UF_USED         EQU     1
UF_UNFORMATTED  EQU     2
UF_DIRECT       EQU     4
UF_BLANK_ZERO   EQU     8
UF_SCRATCH      EQU     16
UF_TRUNCATE     EQU     32
RECORD_MAX      EQU     4096            ; as frtiorec's: a formatted direct record is built whole
DOS_FILE_NOT_FOUND EQU  2
DOS_PATH_NOT_FOUND EQU  3
DOS_FILE_EXISTS EQU     80
ERROR_UNIT      EQU     5
ERROR_NOT_FOUND EQU     16
ERROR_EXISTS    EQU     17
ERROR_CANNOT_OPEN EQU   18
ERROR_SPECIFIER EQU     19
ERROR_READ      EQU     20
ERROR_POSITION  EQU     26
ERROR_TOO_MANY  EQU     27

CONST           SEGMENT
word_old        DB      'OLD', 0
word_new        DB      'NEW', 0
word_scratch    DB      'SCRATCH', 0
word_unknown    DB      'UNKNOWN', 0
word_keep       DB      'KEEP', 0
word_delete     DB      'DELETE', 0
word_sequential DB      'SEQUENTIAL', 0
word_direct     DB      'DIRECT', 0
word_formatted  DB      'FORMATTED', 0
word_unformatted DB     'UNFORMATTED', 0
word_null       DB      'NULL', 0
word_zero       DB      'ZERO', 0
word_yes        DB      'YES', 0
word_no         DB      'NO', 0
word_undefined  DB      'UNDEFINED', 0
default_name    DB      'FORT.', 0
empty_text      DB      0
scratch_name    DB      'FTMP', 0
scratch_type    DB      '.TMP', 0
CONST           ENDS

_BSS            SEGMENT
spec_address    DD      SPEC_COUNT DUP (?)
spec_length     DW      SPEC_COUNT DUP (?)
spec_given      DW      SPEC_COUNT DUP (?)       ; 1: the statement has it
aux_unit        DW      ?
file_name       DB      NAME_ROOM DUP (?)        ; FILE=, upper case, zero-ended
open_flags      DW      ?
open_recl       DW      ?
open_status     DW      ?                        ; one of the status words
back_buffer     DB      128 DUP (?)              ; BACKSPACE reads backwards through it
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   io_fail:NEAR, io_statement_entry:NEAR, unit_find:NEAR, unit_free:NEAR, put_decimal:NEAR
                EXTRN   io_status:WORD
                EXTRN   io_flags:BYTE, io_skipping:BYTE, io_unit_kind:BYTE, io_unit:WORD
                EXTRN   io_entry:WORD, io_statement:BYTE, io_form:BYTE
                EXTRN   unit_table:BYTE

; FRTIOAUX(control block): one auxiliary statement; DX:AX = its status. Removes 4 bytes.
FRTIOAUX        PROC    FAR
                push    bp
                mov     bp, sp
                push    si
                push    di
                push    ds
                mov     ax, OFFSET aux_exit
                call    io_statement_entry
                xor     ax, ax
                mov     io_unit_kind, UNIT_NUMBER
                mov     io_unit, ax
                mov     di, OFFSET DGROUP:spec_given
                mov     cx, SPEC_COUNT
                rep     stosw
                les     bx, [bp+6]
                mov     al, es:[bx]
                mov     io_statement, al
                mov     al, es:[bx+2]
                mov     io_flags, al
                mov     cl, es:[bx+3]
                xor     ch, ch
                add     bx, 4
                jcxz    aux_specified
aux_specifier:
                ; code, 0, far address, length, count
                mov     al, es:[bx]
                xor     ah, ah
                cmp     ax, SPEC_COUNT
                jae     aux_next_specifier
                mov     si, ax
                shl     si, 1
                mov     spec_given[si], 1
                mov     dx, es:[bx+6]
                mov     spec_length[si], dx
                shl     si, 1
                mov     dx, es:[bx+2]
                mov     WORD PTR spec_address[si], dx
                mov     dx, es:[bx+4]
                mov     WORD PTR spec_address[si+2], dx
aux_next_specifier:
                add     bx, 10
                loop    aux_specifier
aux_specified:
                push    ds
                pop     es
                mov     al, io_statement
                cmp     al, STATEMENT_INQUIRE
                je      aux_inquire
                ; Every other statement names its unit.
                mov     ax, S_UNIT
                call    spec_integer
                jc      aux_no_unit
                mov     aux_unit, ax
                mov     io_unit, ax
                or      ax, ax
                js      aux_no_unit
                call    unit_find
                jc      aux_unconnected
                mov     io_entry, bx
aux_unconnected:
                mov     al, io_statement
                cmp     al, STATEMENT_OPEN
                jne     aux_not_open
                call    open_statement
                jmp     aux_exit
aux_not_open:
                cmp     al, STATEMENT_CLOSE
                jne     aux_not_close
                call    close_statement
                jmp     aux_exit
aux_not_close:
                call    position_statement
                jmp     aux_exit
aux_inquire:
                call    inquire_statement
                jmp     aux_exit
aux_no_unit:
                mov     ax, ERROR_SPECIFIER
                call    io_fail
aux_exit:
                mov     ax, io_status
                cwd
                pop     ds
                pop     di
                pop     si
                pop     bp
                retf    4
FRTIOAUX        ENDP

; AX = the INTEGER (or INTEGER*2) value of specifier AX; carry set when it is absent.
spec_integer    PROC    NEAR
                mov     si, ax
                shl     si, 1
                cmp     spec_given[si], 0
                je      integer_absent
                mov     cx, spec_length[si]
                shl     si, 1
                push    es
                les     bx, spec_address[si]
                mov     ax, es:[bx]
                cmp     cx, 2
                je      integer_read
                cwd
                cmp     dx, es:[bx+2]
                je      integer_read
                mov     ax, 8000h               ; beyond every unit and length
integer_read:
                pop     es
                clc
                ret
integer_absent:
                stc
                ret
spec_integer    ENDP

; Carry clear when specifier AX is given and its CHARACTER value is the word at DI
; (zero-ended, upper case), letters in any case, trailing blanks not counted.
spec_is         PROC    NEAR
                push    si
                push    di
                mov     si, ax
                shl     si, 1
                cmp     spec_given[si], 0
                je      is_not
                mov     cx, spec_length[si]
                shl     si, 1
                push    es
                les     bx, spec_address[si]
is_next:
                mov     al, [di]
                or      al, al
                jz      is_rest
                jcxz    is_not_popped
                mov     ah, es:[bx]
                call    upper_ah
                cmp     ah, al
                jne     is_not_popped
                inc     bx
                inc     di
                dec     cx
                jmp     is_next
is_rest:
                ; The word is over: only blanks may follow.
                jcxz    is_yes
                cmp     BYTE PTR es:[bx], ' '
                jne     is_not_popped
                inc     bx
                dec     cx
                jmp     is_rest
is_yes:
                pop     es
                pop     di
                pop     si
                clc
                ret
is_not_popped:
                pop     es
is_not:
                pop     di
                pop     si
                stc
                ret
spec_is         ENDP

upper_ah        PROC    NEAR
                cmp     ah, 'a'
                jb      upper_done
                cmp     ah, 'z'
                ja      upper_done
                sub     ah, 20h
upper_done:
                ret
upper_ah        ENDP

; Specifier AX must be absent or one of the words at the offsets in the zero-ended list
; at SI; AX = the word's offset (BX = the default when the specifier is absent).
spec_choice     PROC    NEAR
                mov     dx, ax
                push    bx
                mov     bx, ax
                shl     bx, 1
                cmp     spec_given[bx], 0
                pop     bx
                jne     choice_look
                mov     ax, bx
                ret
choice_look:
                mov     di, cs:[si]
                or      di, di
                jz      choice_bad
                mov     ax, dx
                call    spec_is
                jnc     choice_found
                add     si, 2
                jmp     choice_look
choice_found:
                mov     ax, di
                ret
choice_bad:
                mov     ax, ERROR_SPECIFIER
                call    io_fail
spec_choice     ENDP

open_statuses   DW      OFFSET DGROUP:word_old, OFFSET DGROUP:word_new
                DW      OFFSET DGROUP:word_scratch, OFFSET DGROUP:word_unknown, 0
close_statuses  DW      OFFSET DGROUP:word_keep, OFFSET DGROUP:word_delete, 0
accesses        DW      OFFSET DGROUP:word_sequential, OFFSET DGROUP:word_direct, 0
forms           DW      OFFSET DGROUP:word_formatted, OFFSET DGROUP:word_unformatted, 0
blanks          DW      OFFSET DGROUP:word_null, OFFSET DGROUP:word_zero, 0

; FILE= into file_name (upper case, trailing blanks dropped); carry set when absent.
take_file_name  PROC    NEAR
                cmp     spec_given[S_FILE*2], 0
                jne     name_given
                stc
                ret
name_given:
                mov     cx, spec_length[S_FILE*2]
                push    es
                les     si, spec_address[S_FILE*4]
                ; Without the trailing blanks.
name_trim:
                jcxz    name_trimmed
                mov     bx, cx
                cmp     BYTE PTR es:[si+bx-1], ' '
                jne     name_trimmed
                dec     cx
                jmp     name_trim
name_trimmed:
                cmp     cx, NAME_ROOM - 1
                jae     name_bad
                jcxz    name_bad
                mov     di, OFFSET DGROUP:file_name
name_copy:
                mov     ah, es:[si]
                inc     si
                call    upper_ah
                mov     [di], ah
                inc     di
                loop    name_copy
                mov     BYTE PTR [di], 0
                pop     es
                clc
                ret
name_bad:
                pop     es
                mov     ax, ERROR_SPECIFIER
                call    io_fail
take_file_name  ENDP

; file_name = the text at SI followed by aux_unit in decimal and the text at BX.
numbered_name   PROC    NEAR
                push    bx
                mov     di, OFFSET DGROUP:file_name
numbered_copy:
                lodsb
                or      al, al
                jz      numbered_number
                stosb
                jmp     numbered_copy
numbered_number:
                mov     ax, aux_unit
                call    put_decimal
                pop     si
numbered_tail:
                lodsb
                stosb
                or      al, al
                jnz     numbered_tail
                ret
numbered_name   ENDP

; The unit io_unit connected on its first use by a data transfer statement: FORT.<n>,
; sequential, of the statement's form, opened or created. BX = its entry.
open_default    PROC    NEAR
                mov     ax, io_unit
                mov     aux_unit, ax
                mov     si, OFFSET DGROUP:default_name
                mov     bx, OFFSET DGROUP:empty_text
                call    numbered_name
                mov     open_status, OFFSET DGROUP:word_unknown
                mov     open_recl, 0
                mov     ax, UF_USED
                cmp     io_form, FORM_UNFORMATTED
                jne     default_form
                or      ax, UF_UNFORMATTED
default_form:
                mov     open_flags, ax
                jmp     open_file
open_default    ENDP

; OPEN.
open_statement  PROC    NEAR
                mov     ax, S_STATUS
                mov     si, OFFSET open_statuses
                mov     bx, OFFSET DGROUP:word_unknown
                call    spec_choice
                mov     open_status, ax
                mov     ax, S_ACCESS
                mov     si, OFFSET accesses
                mov     bx, OFFSET DGROUP:word_sequential
                call    spec_choice
                mov     dx, UF_USED
                cmp     ax, OFFSET DGROUP:word_direct
                jne     open_sequential
                or      dx, UF_DIRECT OR UF_UNFORMATTED
open_sequential:
                push    dx
                mov     ax, S_FORM
                mov     si, OFFSET forms
                xor     bx, bx
                call    spec_choice
                pop     dx
                or      ax, ax
                jz      open_form_known         ; the access's default
                and     dx, NOT UF_UNFORMATTED
                cmp     ax, OFFSET DGROUP:word_unformatted
                jne     open_form_known
                or      dx, UF_UNFORMATTED
open_form_known:
                push    dx
                mov     ax, S_BLANK
                mov     si, OFFSET blanks
                mov     bx, OFFSET DGROUP:word_null
                call    spec_choice
                pop     dx
                cmp     ax, OFFSET DGROUP:word_zero
                jne     open_blank_known
                or      dx, UF_BLANK_ZERO
open_blank_known:
                mov     open_flags, dx
                ; RECL=: needed for direct access, at most RECORD_MAX for a formatted one.
                mov     open_recl, 0
                mov     ax, S_RECL
                call    spec_integer
                jc      open_no_recl
                or      ax, ax
                jle     open_bad
                mov     open_recl, ax
                test    open_flags, UF_UNFORMATTED
                jnz     open_no_recl
                cmp     ax, RECORD_MAX
                ja      open_bad
open_no_recl:
                test    open_flags, UF_DIRECT
                jz      open_name
                cmp     open_recl, 0
                je      open_bad
open_name:
                call    take_file_name
                jnc     open_named
                ; No FILE=: a connected unit stays as it is (but for BLANK=).
                mov     bx, io_entry
                or      bx, bx
                jnz     open_reconnect
                mov     si, OFFSET DGROUP:default_name
                mov     bx, OFFSET DGROUP:empty_text
                cmp     open_status, OFFSET DGROUP:word_scratch
                jne     open_numbered
                mov     si, OFFSET DGROUP:scratch_name
                mov     bx, OFFSET DGROUP:scratch_type
open_numbered:
                call    numbered_name
                jmp     open_new_connection
open_named:
                mov     bx, io_entry
                or      bx, bx
                jz      open_new_connection
                lea     si, [bx+U_NAME]
                mov     di, OFFSET DGROUP:file_name
                call    same_text
                je      open_reconnect
                call    close_entry             ; another file: the unit is closed first
open_new_connection:
                jmp     open_file
open_reconnect:
                and     WORD PTR [bx+U_FLAGS], NOT UF_BLANK_ZERO
                mov     ax, open_flags
                and     ax, UF_BLANK_ZERO
                or      [bx+U_FLAGS], ax
                ret
open_bad:
                mov     ax, ERROR_SPECIFIER
                call    io_fail
open_statement  ENDP

; ZF set when the zero-ended texts at SI and DI are the same.
same_text       PROC    NEAR
same_next:
                mov     al, [si]
                cmp     al, [di]
                jne     same_done
                inc     si
                inc     di
                or      al, al
                jnz     same_next
same_done:
                ret
same_text       ENDP

; Opens file_name for unit aux_unit with open_status, open_flags, open_recl: a new
; entry, BX.
open_file       PROC    NEAR
                call    unit_free
                jnc     open_entry_free
                mov     ax, ERROR_TOO_MANY
                call    io_fail
open_entry_free:
                push    bx
                mov     dx, OFFSET DGROUP:file_name
                mov     ax, open_status
                cmp     ax, OFFSET DGROUP:word_new
                je      open_create_new
                cmp     ax, OFFSET DGROUP:word_scratch
                je      open_create
                ; OLD or UNKNOWN: the file as it is, for writing too if that is allowed.
                mov     ax, 3D02h
                int     21h
                jnc     open_opened
                cmp     ax, DOS_FILE_NOT_FOUND
                je      open_missing
                mov     dx, OFFSET DGROUP:file_name
                mov     ax, 3D00h
                int     21h
                jnc     open_opened
                cmp     ax, DOS_FILE_NOT_FOUND
                je      open_missing
                jmp     open_failed
open_missing:
                cmp     open_status, OFFSET DGROUP:word_old
                je      open_failed
open_create:
                mov     dx, OFFSET DGROUP:file_name
                xor     cx, cx
                mov     ah, 3Ch
                int     21h
                jnc     open_opened
                jmp     open_failed
open_create_new:
                xor     cx, cx
                mov     ah, 5Bh
                int     21h
                jc      open_failed
open_opened:
                pop     bx
                mov     [bx+U_HANDLE], ax
                mov     ax, aux_unit
                mov     [bx+U_NUMBER], ax
                mov     ax, open_recl
                mov     [bx+U_RECL], ax
                mov     WORD PTR [bx+U_NEXTREC], 1
                mov     WORD PTR [bx+U_NEXTREC+2], 0
                mov     ax, open_flags
                or      ax, UF_TRUNCATE         ; a WRITE first ends what was there
                cmp     open_status, OFFSET DGROUP:word_scratch
                jne     open_kept
                or      ax, UF_SCRATCH
open_kept:
                mov     [bx+U_FLAGS], ax
                lea     di, [bx+U_NAME]
                mov     si, OFFSET DGROUP:file_name
                mov     cx, NAME_ROOM
                rep     movsb
                mov     io_entry, bx
                ret
open_failed:
                pop     bx
                mov     dx, ERROR_NOT_FOUND
                cmp     ax, DOS_FILE_NOT_FOUND
                je      open_error
                cmp     ax, DOS_PATH_NOT_FOUND
                je      open_error
                mov     dx, ERROR_EXISTS
                cmp     ax, DOS_FILE_EXISTS
                je      open_error
                mov     dx, ERROR_CANNOT_OPEN
open_error:
                mov     ax, dx
                call    io_fail
open_file       ENDP

; CLOSE: STATUS= KEEP (default) or DELETE (the default for a scratch file). Closing a
; unit that is not connected does nothing.
close_statement PROC    NEAR
                mov     ax, S_STATUS
                mov     si, OFFSET close_statuses
                xor     bx, bx
                call    spec_choice
                mov     bx, io_entry
                or      bx, bx
                jz      close_done
                cmp     ax, OFFSET DGROUP:word_delete
                jne     close_keep_asked
                or      WORD PTR [bx+U_FLAGS], UF_SCRATCH
close_keep_asked:
                cmp     ax, OFFSET DGROUP:word_keep
                jne     close_entry
                and     WORD PTR [bx+U_FLAGS], NOT UF_SCRATCH
close_statement ENDP                    ; and on into close_entry

; Closes the entry BX: its handle, and the file deleted when it is a scratch file.
close_entry     PROC    NEAR
                push    bx
                mov     bx, [bx+U_HANDLE]
                mov     ah, 3Eh
                int     21h
                pop     bx
                mov     ax, [bx+U_FLAGS]
                mov     WORD PTR [bx+U_FLAGS], 0
                mov     io_entry, 0
                test    ax, UF_SCRATCH
                jz      close_done
                lea     dx, [bx+U_NAME]
                mov     ah, 41h
                int     21h
close_done:
                ret
close_entry     ENDP

; REWIND, BACKSPACE, ENDFILE. On a unit that is not connected: nothing.
position_statement PROC NEAR
                mov     bx, io_entry
                or      bx, bx
                jz      position_done
                mov     dl, io_statement
                push    bx
                mov     bx, [bx+U_HANDLE]
                cmp     dl, STATEMENT_REWIND
                je      position_rewind
                cmp     dl, STATEMENT_ENDFILE
                je      position_endfile
                pop     bx
                jmp     backspace_entry
position_rewind:
                xor     cx, cx
                xor     dx, dx
                mov     ax, 4200h
                int     21h
                pop     bx
                jc      position_failed
                or      WORD PTR [bx+U_FLAGS], UF_TRUNCATE
                ret
position_endfile:
                xor     cx, cx
                mov     ah, 40h                 ; 0 bytes: the file ends here
                int     21h
                pop     bx
                jc      position_failed
position_done:
                ret
position_failed:
                mov     ax, ERROR_POSITION
                call    io_fail
position_statement ENDP

; BACKSPACE of entry BX: to the start of the record before the position. Formatted: the
; line before the last LF behind the position; unformatted: back over its length words.
backspace_entry PROC    NEAR
                or      WORD PTR [bx+U_FLAGS], UF_TRUNCATE
                test    WORD PTR [bx+U_FLAGS], UF_DIRECT
                jz      back_sequential
back_refused:
                jmp     back_failed
back_sequential:
                mov     bx, [bx+U_HANDLE]
                mov     ax, 4201h
                xor     cx, cx
                xor     dx, dx
                int     21h                     ; DX:AX = the position
                jc      back_refused
                mov     si, ax
                mov     di, dx
                mov     ax, si
                or      ax, di
                jz      back_done               ; at the start already
                push    bx
                mov     bx, io_entry
                test    WORD PTR [bx+U_FLAGS], UF_UNFORMATTED
                pop     bx
                jnz     back_unformatted
                ; Formatted: the LF that ends the record before is at position - 1; the
                ; record starts after the LF before that one (or at 0).
                sub     si, 1
                sbb     di, 0
back_block:
                ; Look at the bytes before position DI:SI, up to 128 at a time.
                mov     cx, 128
                or      di, di
                jnz     back_read
                cmp     si, cx
                jae     back_read
                mov     cx, si
back_read:
                jcxz    back_at_start
                sub     si, cx
                sbb     di, 0
                push    cx
                mov     dx, si
                mov     cx, di
                mov     ax, 4200h
                int     21h
                pop     cx
                jc      back_failed
                mov     dx, OFFSET DGROUP:back_buffer
                mov     ah, 3Fh
                int     21h
                jc      back_failed
                mov     cx, ax
                push    di
                mov     di, OFFSET DGROUP:back_buffer
                add     di, cx
back_scan:
                dec     di
                cmp     BYTE PTR [di], 0Ah
                je      back_found
                loop    back_scan
                pop     di
                jmp     back_block
back_found:
                ; The record starts after this LF: DI:SI + (its place + 1).
                sub     di, OFFSET DGROUP:back_buffer - 1
                mov     dx, di
                pop     di
                add     si, dx
                adc     di, 0
                jmp     back_seek
back_at_start:
                xor     si, si
                xor     di, di
back_seek:
                mov     dx, si
                mov     cx, di
                mov     ax, 4200h
                int     21h
                jc      back_failed
back_done:
                ret
back_failed:
                mov     ax, ERROR_POSITION
                call    io_fail
back_unformatted:
                ; The record's length is in the 4 bytes before the position; the record
                ; began 8 + length bytes before it.
                mov     dx, -4
                mov     cx, -1
                mov     ax, 4201h
                int     21h
                jc      back_failed
                mov     dx, OFFSET DGROUP:back_buffer
                mov     cx, 4
                mov     ah, 3Fh
                int     21h
                jc      back_failed
                mov     ax, WORD PTR back_buffer
                mov     dx, WORD PTR back_buffer+2
                add     ax, 8
                adc     dx, 0
                sub     si, ax
                sbb     di, dx
                jb      back_failed
                jmp     back_seek
backspace_entry ENDP

; INQUIRE by unit (UNIT=) or by file (FILE=).
inquire_statement PROC  NEAR
                mov     ax, S_UNIT
                call    spec_integer
                jc      inquire_by_file
                mov     aux_unit, ax
                mov     io_unit, ax
                call    unit_find
                jc      inquire_unit_free
                mov     io_entry, bx
inquire_unit_free:
                ; A unit exists when its number can be used.
                mov     ax, aux_unit
                xor     dx, dx
                or      ax, ax
                js      inquire_exist
                inc     dx
inquire_exist:
                mov     ax, S_EXIST
                call    set_logical
                mov     bx, io_entry
                jmp     inquire_connection
inquire_by_file:
                call    take_file_name
                jnc     inquire_named
                mov     ax, ERROR_SPECIFIER
                call    io_fail
inquire_named:
                ; EXIST: the attributes can be read. The unit: the one with that name.
                mov     dx, OFFSET DGROUP:file_name
                mov     ax, 4300h
                int     21h
                mov     dx, 0
                jc      inquire_file_exist
                inc     dx
inquire_file_exist:
                mov     ax, S_EXIST
                call    set_logical
                call    unit_by_name
                mov     io_entry, bx
                xor     dx, dx
                dec     dx                      ; NUMBER= -1 when not connected
                or      bx, bx
                jz      inquire_number
                mov     dx, [bx+U_NUMBER]
inquire_number:
                mov     ax, S_NUMBER
                call    set_integer
                mov     dx, 1
                mov     ax, S_NAMED
                call    set_logical
                mov     si, OFFSET DGROUP:file_name
                mov     ax, S_NAME
                call    set_text
                mov     bx, io_entry
inquire_connection:
                ; OPENED and the properties of the connection, BX = the entry or 0.
                xor     dx, dx
                or      bx, bx
                jz      inquire_opened
                inc     dx
inquire_opened:
                mov     ax, S_OPENED
                call    set_logical
                or      bx, bx
                jnz     inquire_connected
                mov     si, OFFSET DGROUP:word_undefined
                mov     ax, S_ACCESS
                call    set_text
                mov     ax, S_FORM
                call    set_text
                mov     ax, S_BLANK
                call    set_text
                mov     si, OFFSET DGROUP:word_unknown
                mov     ax, S_SEQUENTIAL
                call    set_text
                mov     ax, S_DIRECT
                call    set_text
                mov     ax, S_FORMATTED
                call    set_text
                mov     ax, S_UNFORMATTED
                call    set_text
                ret
inquire_connected:
                cmp     spec_given[S_UNIT*2], 0
                je      inquire_properties
                ; By unit: NUMBER, NAMED, NAME.
                mov     dx, [bx+U_NUMBER]
                mov     ax, S_NUMBER
                call    set_integer
                lea     si, [bx+U_NAME]
                mov     dx, 1
                mov     ax, S_NAMED
                call    set_logical
                mov     ax, S_NAME
                call    set_text
inquire_properties:
                mov     cx, [bx+U_FLAGS]
                mov     si, OFFSET DGROUP:word_sequential
                mov     di, OFFSET DGROUP:word_yes      ; SEQUENTIAL=
                mov     dx, OFFSET DGROUP:word_no       ; DIRECT=
                test    cx, UF_DIRECT
                jz      inquire_access
                mov     si, OFFSET DGROUP:word_direct
                xchg    di, dx
inquire_access:
                mov     ax, S_ACCESS
                call    set_text
                mov     si, di
                mov     ax, S_SEQUENTIAL
                call    set_text
                mov     si, dx
                mov     ax, S_DIRECT
                call    set_text
                mov     si, OFFSET DGROUP:word_formatted
                mov     di, OFFSET DGROUP:word_yes      ; FORMATTED=
                mov     dx, OFFSET DGROUP:word_no       ; UNFORMATTED=
                test    cx, UF_UNFORMATTED
                jz      inquire_form
                mov     si, OFFSET DGROUP:word_unformatted
                xchg    di, dx
inquire_form:
                mov     ax, S_FORM
                call    set_text
                mov     si, di
                mov     ax, S_FORMATTED
                call    set_text
                mov     si, dx
                mov     ax, S_UNFORMATTED
                call    set_text
                mov     si, OFFSET DGROUP:word_undefined
                test    cx, UF_UNFORMATTED
                jnz     inquire_blank
                mov     si, OFFSET DGROUP:word_null
                test    cx, UF_BLANK_ZERO
                jz      inquire_blank
                mov     si, OFFSET DGROUP:word_zero
inquire_blank:
                mov     ax, S_BLANK
                call    set_text
                test    cx, UF_DIRECT
                jz      inquire_done
                mov     dx, [bx+U_RECL]
                mov     ax, S_RECL
                call    set_integer
                mov     dx, [bx+U_NEXTREC]
                mov     ax, S_NEXTREC
                call    set_integer
inquire_done:
                ret
inquire_statement ENDP

; BX = the entry connected to file_name, 0 when none.
unit_by_name    PROC    NEAR
                mov     bx, OFFSET DGROUP:unit_table
by_name_entry:
                cmp     bx, OFFSET DGROUP:unit_table + UNIT_COUNT * ENTRY_SIZE
                jae     by_name_none
                test    WORD PTR [bx+U_FLAGS], UF_USED
                jz      by_name_skip
                push    bx
                lea     si, [bx+U_NAME]
                mov     di, OFFSET DGROUP:file_name
                call    same_text
                pop     bx
                je      by_name_done
by_name_skip:
                add     bx, ENTRY_SIZE
                jmp     by_name_entry
by_name_none:
                xor     bx, bx
by_name_done:
                ret
unit_by_name    ENDP

; Sets the LOGICAL (or INTEGER*2-sized) result of specifier AX to DX (1 or 0). Keeps BX,
; CX, DX, SI, DI.
set_logical     PROC    NEAR
set_integer     LABEL   NEAR
                push    bx
                push    si
                mov     si, ax
                shl     si, 1
                cmp     spec_given[si], 0
                je      set_done
                push    es
                mov     ax, spec_length[si]
                shl     si, 1
                les     bx, spec_address[si]
                mov     es:[bx], dx
                cmp     ax, 2
                je      set_short
                push    dx
                mov     ax, dx
                cwd
                mov     es:[bx+2], dx
                pop     dx
set_short:
                pop     es
set_done:
                pop     si
                pop     bx
                ret
set_logical     ENDP

; Sets the CHARACTER result of specifier AX to the zero-ended text at SI, padded with
; blanks. Keeps BX, CX, DX, SI, DI.
set_text        PROC    NEAR
                push    bx
                push    cx
                push    si
                push    di
                mov     di, ax
                shl     di, 1
                cmp     spec_given[di], 0
                je      text_done
                mov     cx, spec_length[di]
                shl     di, 1
                push    es
                les     di, spec_address[di]
                jcxz    text_set
text_next:
                lodsb
                or      al, al
                jz      text_pad
                stosb
                loop    text_next
                jmp     text_set
text_pad:
                mov     al, ' '
                rep     stosb
text_set:
                pop     es
text_done:
                pop     di
                pop     si
                pop     cx
                pop     bx
                ret
set_text        ENDP

FRT_TEXT        ENDS
                END
