; FORTRAN run-time input/output: the messages of failed statements.
;
; io_message writes "run-time error F<n>: <text> on unit <u>", and " (file <name>)" when
; the unit is connected to a named file, with CR LF on the standard error handle, and
; ends the program with exit status 1.

                TITLE   FORTRAN run-time input/output messages
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  io_message, put_decimal

UNIT_ASTERISK   EQU     0
UNIT_NUMBER     EQU     1
UNIT_INTERNAL   EQU     2

CONST           SEGMENT
message_prefix  DB      'run-time error F', 0
on_unit         DB      ' on unit ', 0
on_internal     DB      ' on an internal file', 0
file_open       DB      ' (file ', 0
file_close      DB      ')', 0Dh, 0Ah, 0
line_end        DB      0Dh, 0Ah, 0
text_unknown    DB      'input/output error', 0
text_2          DB      'error in format', 0
text_3          DB      'write error', 0
text_4          DB      'record too long', 0
text_5          DB      'unit not connected', 0
text_10         DB      'item does not match its edit descriptor', 0
text_11         DB      'invalid number in input', 0
text_12         DB      'end of file', 0
text_13         DB      'value out of range in input', 0
text_14         DB      'invalid logical value in input', 0
text_15         DB      'invalid list-directed input', 0
text_16         DB      'file not found', 0
text_17         DB      'file already exists', 0
text_18         DB      'file cannot be opened', 0
text_19         DB      'invalid specifier', 0
text_20         DB      'read error', 0
text_21         DB      'unit connected to another file', 0
text_22         DB      'invalid record number', 0
text_23         DB      'statement does not match the connection', 0
text_24         DB      'items do not fit the record', 0
text_25         DB      'invalid unit number', 0
text_26         DB      'file cannot be positioned', 0
text_27         DB      'too many units open', 0
message_texts   DW      OFFSET DGROUP:text_unknown, OFFSET DGROUP:text_unknown
                DW      OFFSET DGROUP:text_2, OFFSET DGROUP:text_3
                DW      OFFSET DGROUP:text_4, OFFSET DGROUP:text_5
                DW      OFFSET DGROUP:text_unknown, OFFSET DGROUP:text_unknown
                DW      OFFSET DGROUP:text_unknown, OFFSET DGROUP:text_unknown
                DW      OFFSET DGROUP:text_10, OFFSET DGROUP:text_11
                DW      OFFSET DGROUP:text_12, OFFSET DGROUP:text_13
                DW      OFFSET DGROUP:text_14, OFFSET DGROUP:text_15
                DW      OFFSET DGROUP:text_16, OFFSET DGROUP:text_17
                DW      OFFSET DGROUP:text_18, OFFSET DGROUP:text_19
                DW      OFFSET DGROUP:text_20, OFFSET DGROUP:text_21
                DW      OFFSET DGROUP:text_22, OFFSET DGROUP:text_23
                DW      OFFSET DGROUP:text_24, OFFSET DGROUP:text_25
                DW      OFFSET DGROUP:text_26, OFFSET DGROUP:text_27
MESSAGE_COUNT   EQU     27
CONST           ENDS

_BSS            SEGMENT
message_text    DB      160 DUP (?)
decimal_digits  DB      6 DUP (?)
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   FRTEXIT:FAR
                EXTRN   io_unit_kind:BYTE, io_unit:WORD
                EXTRN   unit_file_name:NEAR

; AX = the error number. Never returns.
io_message      PROC    NEAR
                mov     bx, DGROUP
                mov     ds, bx
                mov     es, bx
                cld
                mov     dx, ax
                mov     di, OFFSET DGROUP:message_text
                mov     si, OFFSET DGROUP:message_prefix
                call    copy_text
                push    dx
                mov     ax, dx
                call    put_decimal
                mov     al, ':'
                stosb
                mov     al, ' '
                stosb
                pop     bx
                cmp     bx, MESSAGE_COUNT
                jbe     message_known
                xor     bx, bx
message_known:
                shl     bx, 1
                mov     si, message_texts[bx]
                call    copy_text
                cmp     io_unit_kind, UNIT_INTERNAL
                jne     message_external
                mov     si, OFFSET DGROUP:on_internal
                call    copy_text
                jmp     message_ended
message_external:
                mov     si, OFFSET DGROUP:on_unit
                call    copy_text
                cmp     io_unit_kind, UNIT_NUMBER
                je      message_number
                mov     al, '*'
                stosb
                jmp     message_file
message_number:
                mov     ax, io_unit
                or      ax, ax
                jns     message_positive
                mov     al, '-'
                stosb
                mov     ax, io_unit
                neg     ax
message_positive:
                call    put_decimal
message_file:
                call    unit_file_name          ; SI = the name, 0 when none
                or      si, si
                jz      message_ended
                push    si
                mov     si, OFFSET DGROUP:file_open
                call    copy_text
                pop     si
                call    copy_text
                mov     si, OFFSET DGROUP:file_close
                call    copy_text
                jmp     message_write
message_ended:
                mov     si, OFFSET DGROUP:line_end
                call    copy_text
message_write:
                mov     dx, OFFSET DGROUP:message_text
                mov     cx, di
                sub     cx, dx
                mov     bx, 2
                mov     ah, 40h
                int     21h
                mov     ax, 1
                call    FRTEXIT
io_message      ENDP

; Copies the zero-ended text at DS:SI to ES:DI, at most to the message's end.
copy_text       PROC    NEAR
copy_next:
                lodsb
                or      al, al
                jz      copy_done
                cmp     di, OFFSET DGROUP:message_text + 156
                jae     copy_next
                stosb
                jmp     copy_next
copy_done:
                ret
copy_text       ENDP

; Stores the unsigned AX in decimal at ES:DI. Changes AX, BX, CX, DX.
put_decimal     PROC    NEAR
                mov     bx, OFFSET DGROUP:decimal_digits + 6
                mov     cx, 10
decimal_next:
                xor     dx, dx
                div     cx
                add     dl, '0'
                dec     bx
                mov     [bx], dl
                or      ax, ax
                jnz     decimal_next
decimal_copy:
                mov     al, [bx]
                stosb
                inc     bx
                cmp     bx, OFFSET DGROUP:decimal_digits + 6
                jb      decimal_copy
                ret
put_decimal     ENDP

FRT_TEXT        ENDS
                END
