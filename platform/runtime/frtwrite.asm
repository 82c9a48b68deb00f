; FORTRAN run-time: the formatted WRITE statement to the asterisk unit.
;
; FRTWRITE runs one WRITE statement: it reads the statement's compiled description,
; interprets the format over the items and writes each record to standard output, with
; the record's first character taken as carriage control. When the items outlast the
; format, the record is written and the format used again from its start, as FORTRAN
; does; the statement ends at the first data edit descriptor for which no item is left,
; or at the format's end.

                TITLE   FORTRAN run-time formatted WRITE
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  FRTWRITE

ASTERISK_UNIT   EQU     0FFh
KIND_INTEGER    EQU     1
KIND_CHARACTER  EQU     2
RECORD_ROOM     EQU     256             ; longest record, carriage control included
ERROR_FORMAT    EQU     2
ERROR_WRITE     EQU     3
ERROR_RECORD    EQU     4
ERROR_UNIT      EQU     5

CONST           SEGMENT
ten             DW      10
CONST           ENDS

_BSS            SEGMENT
descriptor      DD      ?               ; far address of the compiled description
item_count      DW      ?
item_next       DW      ?               ; the next item to transfer, from 0
format_end      DW      ?               ; offset just after the format text's copy
format_restart  DW      ?               ; just after the format's opening parenthesis
repeat_count    DW      ?
field_width     DW      ?               ; Aw: 0 stands for the item's own length
pass_has_data   DB      ?               ; a data edit descriptor ran in this pass
format_text     DB      255 DUP (?)
                DB      ?               ; room for the CR of a "0" carriage control
record_text     DB      RECORD_ROOM DUP (?)
record_end      LABEL   BYTE
                DB      2 DUP (?)       ; the record's CR LF
digits          DB      10 DUP (?)
digits_end      LABEL   BYTE
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   FRTERROR:FAR

; FRTWRITE(items..., description): the items pushed in order, 4 bytes each (INTEGER by
; value, high word first; CHARACTER by far address, segment first), then the far
; address of the compiled description. Removes 4 + 4 * (item count) bytes.
;
; Compiled description: unit byte (0FFh), item count n, n times (kind byte, length
; word), the format's length byte and the format text.
;
; Inside: DS = ES = DGROUP, SI walks the format text's copy, ES:DI the record, BP
; addresses the arguments.
FRTWRITE        PROC    FAR
                push    bp
                mov     bp, sp
                push    si
                push    di
                push    ds
                mov     dx, DGROUP
                mov     ds, dx
                cld
                les     bx, [bp+6]
                mov     WORD PTR descriptor, bx
                mov     WORD PTR descriptor+2, es
                cmp     BYTE PTR es:[bx], ASTERISK_UNIT
                je      unit_known
                mov     ax, ERROR_UNIT
                call    FRTERROR
unit_known:
                mov     al, es:[bx+1]
                xor     ah, ah
                mov     item_count, ax
                mov     item_next, 0
                mov     cx, ax
                shl     ax, 1
                add     ax, cx
                add     bx, ax
                mov     cl, es:[bx+2]           ; the format's length
                xor     ch, ch
                lea     si, [bx+3]
                push    es
                pop     ds
                mov     es, dx
                mov     di, OFFSET DGROUP:format_text
                rep     movsb
                mov     ds, dx
                mov     format_end, di
                ; The format: "(" descriptor { [","] descriptor } ")".
                mov     si, OFFSET DGROUP:format_text
                call    next_char
                cmp     al, '('
                jne     format_error
                inc     si
                mov     format_restart, si
                mov     di, OFFSET DGROUP:record_text
new_pass:
                mov     pass_has_data, 0
next_descriptor:
                call    next_char
                call    read_number
                jnc     repeat_given
                mov     ax, 1
repeat_given:
                or      ax, ax
                jz      format_error
                mov     repeat_count, ax
                call    next_char
                inc     si
                cmp     al, "'"
                je      literal
                and     al, 0DFh                ; upper case
                cmp     al, 'I'
                je      integer_field
                cmp     al, 'A'
                je      character_field
format_error:
                mov     ax, ERROR_FORMAT
                call    FRTERROR

; 'text': a doubled apostrophe inside stands for one.
literal:
                mov     bx, si
literal_again:
                mov     si, bx
literal_char:
                cmp     si, format_end
                jae     format_error
                lodsb
                cmp     al, "'"
                jne     literal_put
                cmp     si, format_end
                jae     literal_done
                cmp     BYTE PTR [si], "'"
                jne     literal_done
                inc     si
literal_put:
                call    put_char
                jmp     literal_char
literal_done:
                dec     repeat_count
                jnz     literal_again
                jmp     after_descriptor

; Iw: an INTEGER right-justified in w characters, asterisks when it does not fit.
integer_field:
                call    read_number
                jc      format_error
                or      ax, ax
                jz      format_error
                mov     field_width, ax
integer_again:
                call    take_item
                jc      statement_done
                cmp     al, KIND_INTEGER
                jne     format_error
                mov     ax, ss:[bx]
                mov     dx, ss:[bx+2]
                call    put_integer
                mov     pass_has_data, 1
                dec     repeat_count
                jnz     integer_again
                jmp     after_descriptor

; Aw or A: a CHARACTER item in w characters, or in its own length.
character_field:
                call    read_number
                jnc     character_width
                xor     ax, ax
                jmp     character_width_set
character_width:
                or      ax, ax
                jz      format_error
character_width_set:
                mov     field_width, ax
character_again:
                call    take_item
                jc      statement_done
                cmp     al, KIND_CHARACTER
                jne     format_error
                call    put_character
                mov     pass_has_data, 1
                dec     repeat_count
                jnz     character_again

after_descriptor:
                call    next_char
                cmp     al, ','
                jne     format_closed
                inc     si
                jmp     next_descriptor
format_closed:
                cmp     al, ')'
                je      format_end_reached
                jmp     next_descriptor
format_end_reached:
                ; The format's end: the statement is over when no item is left;
                ; otherwise this record is complete and the format starts again.
                mov     ax, item_next
                cmp     ax, item_count
                jae     statement_done
                cmp     pass_has_data, 0
                jne     format_again
                jmp     format_error            ; the items would never be written
format_again:
                call    write_record
                mov     di, OFFSET DGROUP:record_text
                mov     si, format_restart
                jmp     new_pass

statement_done:
                call    write_record
                mov     cx, item_count
                shl     cx, 1
                shl     cx, 1
                add     cx, 4
                pop     ds
                pop     di
                pop     si
                pop     bp
                pop     ax                      ; return offset
                pop     dx                      ; return segment
                add     sp, cx
                push    dx
                push    ax
                retf
FRTWRITE        ENDP

; AL = the next character of the format at or after SI, blanks skipped (SI stands on
; it); 0 at the format's end.
next_char       PROC    NEAR
next_char_again:
                xor     al, al
                cmp     si, format_end
                jae     next_char_done
                mov     al, [si]
                cmp     al, ' '
                jne     next_char_done
                inc     si
                jmp     next_char_again
next_char_done:
                ret
next_char       ENDP

; AX = the unsigned number whose digits stand at SI (SI moves past them); carry set
; when there is no digit. A number above 255 comes back as 0, which every caller
; refuses: no field or repeat count can be that large in a record of RECORD_ROOM
; characters.
read_number     PROC    NEAR
                xor     ax, ax
                xor     cx, cx
read_number_digit:
                cmp     si, format_end
                jae     read_number_done
                mov     dl, [si]
                sub     dl, '0'
                cmp     dl, 9
                ja      read_number_done
                mov     dh, 10
                mul     dh
                xor     dh, dh
                add     ax, dx
                cmp     ax, 255
                ja      read_number_too_large
                inc     si
                inc     cx
                jmp     read_number_digit
read_number_done:
                cmp     cx, 1                   ; carry: no digit
                ret
read_number_too_large:
                xor     ax, ax                  ; 0: refused by every caller
                ret
read_number     ENDP

; Takes the next item. Carry set when none is left; otherwise AL = its kind, CX = its
; length and SS:BX its 4 bytes on the stack. ES is DGROUP again on return.
take_item       PROC    NEAR
                mov     ax, item_next
                cmp     ax, item_count
                jb      item_left
                stc
                ret
item_left:
                inc     item_next
                ; Item k lies at BP + 10 + 4 * (n - 1 - k): the last one lowest.
                mov     bx, item_count
                sub     bx, ax
                dec     bx
                shl     bx, 1
                shl     bx, 1
                add     bx, bp
                add     bx, 10
                push    bx
                ; Its kind and length at 2 + 3 * k in the description.
                mov     cx, ax
                shl     ax, 1
                add     ax, cx
                les     bx, descriptor
                add     bx, ax
                mov     al, es:[bx+2]
                mov     cx, es:[bx+3]
                pop     bx
                push    ds
                pop     es
                clc
                ret
take_item       ENDP

; Puts AL into the record at ES:DI.
put_char        PROC    NEAR
                cmp     di, OFFSET DGROUP:record_end
                jae     record_too_long
                stosb
                ret
put_char        ENDP

record_too_long PROC    NEAR
                mov     ax, ERROR_RECORD
                call    FRTERROR
record_too_long ENDP

; Puts the CHARACTER item whose far address lies at SS:BX, CX characters long, in a
; field of field_width characters (0: CX): a wider field is padded on the left with
; blanks, a narrower one takes the leftmost characters.
put_character   PROC    NEAR
                push    si
                mov     ax, field_width
                or      ax, ax
                jnz     character_sized
                mov     ax, cx
character_sized:
                cmp     ax, cx
                jae     character_pad
                mov     cx, ax
                jmp     character_copy
character_pad:
                sub     ax, cx
                push    cx
                mov     cx, ax
                jcxz    character_padded
                mov     al, ' '
character_blank:
                call    put_char
                loop    character_blank
character_padded:
                pop     cx
character_copy:
                mov     ax, OFFSET DGROUP:record_end
                sub     ax, di
                cmp     cx, ax
                ja      record_too_long
                push    ds
                lds     si, ss:[bx]
                rep     movsb
                pop     ds
                pop     si
                ret
put_character   ENDP

; Puts the INTEGER DX:AX in a field of field_width characters.
put_integer     PROC    NEAR
                push    si
                xor     si, si                  ; 1 for a negative value
                or      dx, dx
                jns     integer_digits
                inc     si
                neg     dx                      ; the magnitude; -2147483648 stays
                neg     ax                      ; 80000000h, read unsigned
                sbb     dx, 0
integer_digits:
                mov     bx, OFFSET DGROUP:digits_end
integer_digit:
                ; DX:AX / 10 in two steps, high word first.
                mov     cx, ax
                mov     ax, dx
                xor     dx, dx
                div     ten
                xchg    ax, cx
                div     ten
                dec     bx
                add     dl, '0'
                mov     [bx], dl
                mov     dx, cx
                or      cx, ax
                jnz     integer_digit
                mov     cx, OFFSET DGROUP:digits_end
                sub     cx, bx
                add     cx, si                  ; characters needed
                cmp     cx, field_width
                jbe     integer_fits
                mov     cx, field_width
                mov     al, '*'
integer_stars:
                call    put_char
                loop    integer_stars
                pop     si
                ret
integer_fits:
                neg     cx
                add     cx, field_width
                jcxz    integer_sign
                mov     al, ' '
integer_blank:
                call    put_char
                loop    integer_blank
integer_sign:
                or      si, si
                jz      integer_put_digits
                mov     al, '-'
                call    put_char
integer_put_digits:
                mov     si, bx
integer_next_digit:
                cmp     si, OFFSET DGROUP:digits_end
                jae     integer_done
                lodsb
                call    put_char
                jmp     integer_next_digit
integer_done:
                pop     si
                ret
put_integer     ENDP


; Writes the record from record_text to DI on standard output. Its first character is
; carriage control: "0" puts a blank line before it, "1" a form feed, any other (blank,
; "+") nothing; the rest follows, then CR LF.
write_record    PROC    NEAR
                mov     dx, OFFSET DGROUP:record_text
                cmp     di, dx
                je      record_line_end         ; an empty record: the line end only
                mov     al, record_text
                inc     dx                      ; the control character is not written
                cmp     al, '0'
                jne     record_not_spaced
                mov     BYTE PTR record_text-1, 0Dh
                mov     BYTE PTR record_text, 0Ah
                sub     dx, 2
                jmp     record_line_end
record_not_spaced:
                cmp     al, '1'
                jne     record_line_end
                mov     BYTE PTR record_text, 0Ch
                dec     dx
record_line_end:
                mov     al, 0Dh
                stosb
                mov     al, 0Ah
                stosb
                mov     cx, di
                sub     cx, dx
                mov     bx, 1
                mov     ah, 40h
                int     21h
                jc      record_not_written
                cmp     ax, cx
                jne     record_not_written
                ret
record_not_written:
                mov     ax, ERROR_WRITE
                call    FRTERROR
write_record    ENDP

FRT_TEXT        ENDS
                END
