; FORTRAN run-time input/output: reading the format.
;
; The format is read at run time, one data edit descriptor per element: fmt_next_data
; carries out every descriptor before the next data edit descriptor (literals, H, X, T,
; TL, TR, /, :, kP, S, SP, SS, BN, BZ, groups) and leaves that descriptor in fmt_letter,
; fmt_width, fmt_digits and fmt_exponent. fmt_finish, at the statement's end, carries
; out what follows the last element up to a data edit descriptor, a colon or the
; format's end.
;
; At the format's closing parenthesis with an element still to transfer, the record
; ends and the format is used again from the group that closed last at the outermost
; level, with its repeat count, or from the format's start when it has no group.
; Blanks are insignificant outside literals; letters may be lower case.

                TITLE   FORTRAN run-time input/output formats
                .8086

                INCLUDE frtsegs.inc

                PUBLIC  fmt_begin, fmt_next_data, fmt_finish
                PUBLIC  fmt_letter, fmt_has, fmt_width, fmt_digits, fmt_exponent
                PUBLIC  fmt_scale, fmt_plus, fmt_blank_zero

FORMAT_ROOM     EQU     512             ; the longest format text read
GROUP_DEPTH     EQU     8               ; groups open at once
HAS_WIDTH       EQU     1               ; fmt_has bits
HAS_DIGITS      EQU     2
HAS_EXPONENT    EQU     4
STATEMENT_READ  EQU     1
ERROR_FORMAT    EQU     2

_BSS            SEGMENT
fmt_text        DB      FORMAT_ROOM DUP (?)
fmt_end         DW      ?               ; just after the copy of the text
fmt_pos         DW      ?               ; the next character to read
fmt_first       DW      ?               ; just after the opening parenthesis
fmt_depth       DW      ?               ; groups open
fmt_group_start DW      GROUP_DEPTH DUP (?)     ; just after each group's parenthesis
fmt_group_left  DW      GROUP_DEPTH DUP (?)     ; the passes still to make
fmt_group_count DW      GROUP_DEPTH DUP (?)     ; its repeat count
fmt_revert_at   DW      ?               ; the last outermost group closed; 0: none
fmt_revert_count DW     ?
fmt_pending     DW      ?               ; repeats left of the last data edit descriptor
fmt_repeat      DW      ?               ; the number read before a descriptor
fmt_repeat_given DB     ?
fmt_data_seen   DB      ?               ; a data edit descriptor since the last reversion
fmt_ending      DB      ?               ; 1 in fmt_finish: no element is left
fmt_letter      DB      ?               ; I F E D G L A
fmt_has         DB      ?               ; HAS_WIDTH, HAS_DIGITS, HAS_EXPONENT
fmt_plus        DB      ?               ; 1 under SP
fmt_blank_zero  DB      ?               ; 1 under BZ
                DB      ?
fmt_width       DW      ?
fmt_digits      DW      ?               ; d of Fw.d, Ew.d ..., m of Iw.m
fmt_exponent    DW      ?               ; e of Ew.dEe
fmt_scale       DW      ?               ; k of kP
_BSS            ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   io_fail:NEAR, rec_advance:NEAR, rec_put_char:NEAR
                EXTRN   io_statement:BYTE, io_format:DWORD, io_format_length:WORD
                EXTRN   rec_pos:WORD

; Copies the statement's format and reads its opening parenthesis. AL = the unit's
; blank mode (1: zeros).
fmt_begin       PROC    NEAR
                push    si
                push    di
                mov     fmt_blank_zero, al
                xor     ax, ax
                mov     fmt_depth, ax
                mov     fmt_revert_at, ax
                mov     fmt_pending, ax
                mov     fmt_scale, ax
                mov     fmt_data_seen, al
                mov     fmt_ending, al
                mov     fmt_plus, al
                mov     cx, io_format_length
                cmp     cx, FORMAT_ROOM
                jbe     begin_copy
                mov     cx, FORMAT_ROOM
begin_copy:
                push    ds
                pop     es
                mov     di, OFFSET DGROUP:fmt_text
                push    ds
                lds     si, io_format
                rep     movsb
                pop     ds
                mov     fmt_end, di
                mov     si, OFFSET DGROUP:fmt_text
                call    next_char
                cmp     al, '('
                jne     fmt_begin_format_error
                inc     si
                mov     fmt_first, si
                mov     fmt_pos, si
                pop     di
                pop     si
                ret
fmt_begin_format_error:
                jmp     format_error
fmt_begin       ENDP

format_error    PROC    NEAR
                mov     ax, ERROR_FORMAT
                call    io_fail
format_error    ENDP

; The next data edit descriptor, for an element to transfer.
fmt_next_data   PROC    NEAR
                mov     fmt_ending, 0
                jmp     scan
fmt_next_data   ENDP

; The statement's end: the descriptors after the last element.
fmt_finish      PROC    NEAR
                mov     fmt_ending, 1
                cmp     fmt_pending, 0
                je      scan
                ret                             ; a data descriptor is still repeating
fmt_finish      ENDP

; The descriptor loop of fmt_next_data and fmt_finish.
scan            PROC    NEAR
                cmp     fmt_pending, 0
                je      scan_start
                dec     fmt_pending
                ret
scan_start:
                push    si
scan_next:
                mov     si, fmt_pos
                call    next_char
                cmp     al, ','
                jne     scan_not_comma
                inc     si
                mov     fmt_pos, si
                jmp     scan_next
scan_not_comma:
                or      al, al
                jz      scan_format_error
                cmp     al, ')'
                jne     scan_descriptor
                inc     si
                mov     fmt_pos, si
                call    close_group
                jnc     scan_next
                jmp     scan_stop
scan_descriptor:
                call    read_number
                mov     fmt_repeat, ax
                mov     fmt_repeat_given, 0
                jc      scan_letter
                mov     fmt_repeat_given, 1
scan_letter:
                call    next_char
                inc     si
                call    upper_case
                mov     fmt_pos, si
                mov     bx, OFFSET descriptor_table
scan_table:
                cmp     BYTE PTR cs:[bx], 0
                je      scan_format_error
                cmp     al, cs:[bx]
                je      scan_found
                add     bx, 3
                jmp     scan_table
scan_found:
                call    WORD PTR cs:[bx+1]      ; carry set: the scan stops
                jnc     scan_next
scan_stop:
                pop     si
                ret
scan_format_error:
                jmp     format_error
scan            ENDP

descriptor_table LABEL  BYTE
                DB      'I'
                DW      OFFSET data_descriptor
                DB      'F'
                DW      OFFSET data_descriptor
                DB      'E'
                DW      OFFSET data_descriptor
                DB      'D'
                DW      OFFSET data_descriptor
                DB      'G'
                DW      OFFSET data_descriptor
                DB      'L'
                DW      OFFSET data_descriptor
                DB      'A'
                DW      OFFSET data_descriptor
                DB      "'"
                DW      OFFSET literal_descriptor
                DB      '"'
                DW      OFFSET literal_descriptor
                DB      'H'
                DW      OFFSET hollerith_descriptor
                DB      'X'
                DW      OFFSET skip_descriptor
                DB      'T'
                DW      OFFSET tab_descriptor
                DB      '/'
                DW      OFFSET slash_descriptor
                DB      ':'
                DW      OFFSET colon_descriptor
                DB      'P'
                DW      OFFSET scale_descriptor
                DB      'S'
                DW      OFFSET sign_descriptor
                DB      'B'
                DW      OFFSET blank_descriptor
                DB      '('
                DW      OFFSET open_group
                DB      0

; A closing parenthesis (SI just after it). Carry set when the scan stops there.
close_group     PROC    NEAR
                mov     bx, fmt_depth
                or      bx, bx
                jz      close_format
                dec     bx
                shl     bx, 1
                dec     fmt_group_left[bx]
                jz      close_group_done
                mov     ax, fmt_group_start[bx]
                mov     fmt_pos, ax
                clc
                ret
close_group_done:
                dec     fmt_depth
                jnz     close_inner
                mov     ax, fmt_group_start[bx]
                mov     fmt_revert_at, ax
                mov     ax, fmt_group_count[bx]
                mov     fmt_revert_count, ax
close_inner:
                clc
                ret
close_format:
                cmp     fmt_ending, 0
                je      close_revert
                dec     si
                mov     fmt_pos, si             ; stays at the end
                stc
                ret
close_revert:
                ; An element is waiting: the record ends and the format starts again.
                cmp     fmt_data_seen, 0
                jne     close_data_seen
                jmp     format_error            ; the elements would never be taken
close_data_seen:
                mov     fmt_data_seen, 0
                call    rec_advance
                mov     ax, fmt_revert_at
                or      ax, ax
                jz      revert_to_start
                mov     fmt_pos, ax
                mov     fmt_group_start, ax
                mov     ax, fmt_revert_count
                mov     fmt_group_left, ax
                mov     fmt_group_count, ax
                mov     fmt_depth, 1
                clc
                ret
revert_to_start:
                mov     ax, fmt_first
                mov     fmt_pos, ax
                clc
                ret
close_group     ENDP

; r( : a group opens.
open_group      PROC    NEAR
                call    repeat_or_one
                mov     bx, fmt_depth
                cmp     bx, GROUP_DEPTH
                jae     open_group_format_error
                inc     fmt_depth
                shl     bx, 1
                mov     fmt_group_start[bx], si
                mov     fmt_group_left[bx], ax
                mov     fmt_group_count[bx], ax
                clc
                ret
open_group_format_error:
                jmp     format_error
open_group      ENDP

; AX = the repeat count read, 1 when none; a repeat count of 0 is refused.
repeat_or_one   PROC    NEAR
                mov     ax, 1
                cmp     fmt_repeat_given, 0
                je      repeat_done
                mov     ax, fmt_repeat
                or      ax, ax
                jle     repeat_or_one_format_error
repeat_done:
                ret
repeat_or_one_format_error:
                jmp     format_error
repeat_or_one   ENDP

; Iw[.m] Fw.d Ew.d[Ee] Dw.d Gw.d[Ee] Lw A[w]: the element's descriptor. In fmt_finish
; the scan stops before it.
data_descriptor PROC    NEAR
                cmp     fmt_ending, 0
                je      data_taken
                stc
                ret
data_taken:
                mov     fmt_letter, al
                call    repeat_or_one
                dec     ax
                mov     fmt_pending, ax
                mov     fmt_data_seen, 1
                xor     ax, ax
                mov     fmt_has, al
                mov     fmt_digits, ax
                mov     fmt_exponent, ax
                call    read_number
                mov     fmt_width, ax
                jc      data_no_width
                or      ax, ax
                jle     data_descriptor_format_error
                or      fmt_has, HAS_WIDTH
                call    next_char
                cmp     al, '.'
                jne     data_exponent
                inc     si
                call    read_number
                jc      data_descriptor_format_error
                or      ax, ax
                js      data_descriptor_format_error
                mov     fmt_digits, ax
                or      fmt_has, HAS_DIGITS
data_exponent:
                mov     al, fmt_letter
                cmp     al, 'E'
                je      data_may_have_exponent
                cmp     al, 'G'
                jne     data_checked
data_may_have_exponent:
                call    next_char
                call    upper_case
                cmp     al, 'E'
                jne     data_checked
                inc     si
                call    read_number
                jc      data_descriptor_format_error
                or      ax, ax
                jle     data_descriptor_format_error
                mov     fmt_exponent, ax
                or      fmt_has, HAS_EXPONENT
data_checked:
                ; I, L and A need no d; F, E, D and G do.
                mov     al, fmt_letter
                cmp     al, 'I'
                je      data_done
                cmp     al, 'L'
                je      data_done
                cmp     al, 'A'
                je      data_done
                test    fmt_has, HAS_DIGITS
                jz      data_descriptor_format_error
data_done:
                mov     fmt_pos, si
                stc
                ret
data_no_width:
                cmp     fmt_letter, 'A'
                jne     data_descriptor_format_error
                mov     fmt_pos, si
                stc
                ret
data_descriptor_format_error:
                jmp     format_error
data_descriptor ENDP

; 'text' or "text": a doubled delimiter inside stands for one.
literal_descriptor PROC NEAR
                cmp     io_statement, STATEMENT_READ
                je      literal_descriptor_format_error
                mov     dl, al                  ; the delimiter
                call    repeat_or_one
                mov     cx, ax
                mov     di, si
literal_again:
                mov     si, di
literal_char:
                cmp     si, fmt_end
                jae     literal_descriptor_format_error
                lodsb
                cmp     al, dl
                jne     literal_put
                cmp     si, fmt_end
                jae     literal_done
                cmp     [si], dl
                jne     literal_done
                inc     si
literal_put:
                call    rec_put_char
                jmp     literal_char
literal_done:
                loop    literal_again
                mov     fmt_pos, si
                clc
                ret
literal_descriptor_format_error:
                jmp     format_error
literal_descriptor ENDP

; nH followed by n characters, blanks included.
hollerith_descriptor PROC NEAR
                cmp     io_statement, STATEMENT_READ
                je      hollerith_descriptor_format_error
                cmp     fmt_repeat_given, 0
                je      hollerith_descriptor_format_error
                mov     cx, fmt_repeat
                or      cx, cx
                jle     hollerith_descriptor_format_error
                mov     ax, fmt_end
                sub     ax, si
                cmp     cx, ax
                ja      hollerith_descriptor_format_error
hollerith_char:
                lodsb
                call    rec_put_char
                loop    hollerith_char
                mov     fmt_pos, si
                clc
                ret
hollerith_descriptor_format_error:
                jmp     format_error
hollerith_descriptor ENDP

; nX: n columns on (X alone: one).
skip_descriptor PROC    NEAR
                call    repeat_or_one
                add     rec_pos, ax
                clc
                ret
skip_descriptor ENDP

; Tn, TLn, TRn: to column n, n columns back (not before the first), n on.
tab_descriptor  PROC    NEAR
                cmp     fmt_repeat_given, 0
                jne     tab_descriptor_format_error
                call    next_char
                call    upper_case
                cmp     al, 'L'
                je      tab_left
                cmp     al, 'R'
                je      tab_right
                call    tab_count
                dec     ax
                mov     rec_pos, ax
                clc
                ret
tab_left:
                inc     si
                call    tab_count
                mov     bx, rec_pos
                sub     bx, ax
                jae     tab_left_set
                xor     bx, bx
tab_left_set:
                mov     rec_pos, bx
                clc
                ret
tab_right:
                inc     si
                call    tab_count
                add     rec_pos, ax
                clc
                ret
tab_descriptor_format_error:
                jmp     format_error
tab_descriptor  ENDP

; AX = the column count after T, TL or TR: at least 1.
tab_count       PROC    NEAR
                call    read_number
                jc      tab_count_format_error
                or      ax, ax
                jle     tab_count_format_error
                mov     fmt_pos, si
                ret
tab_count_format_error:
                jmp     format_error
tab_count       ENDP

; r/: the record ends (r times).
slash_descriptor PROC   NEAR
                call    repeat_or_one
                mov     cx, ax
slash_next:
                push    cx
                call    rec_advance
                pop     cx
                loop    slash_next
                clc
                ret
slash_descriptor ENDP

; ':' ends the statement's format when no element is left.
colon_descriptor PROC   NEAR
                cmp     fmt_ending, 1
                cmc
                jnc     colon_done
                dec     si
                mov     fmt_pos, si
                stc
colon_done:
                ret
colon_descriptor ENDP

; kP: the scale factor (k may be negative).
scale_descriptor PROC   NEAR
                cmp     fmt_repeat_given, 0
                je      scale_descriptor_format_error
                mov     ax, fmt_repeat
                mov     fmt_scale, ax
                clc
                ret
scale_descriptor_format_error:
                jmp     format_error
scale_descriptor ENDP

; S, SP, SS: whether a plus sign is written.
sign_descriptor PROC    NEAR
                cmp     fmt_repeat_given, 0
                jne     sign_descriptor_format_error
                mov     fmt_plus, 0
                call    next_char
                call    upper_case
                cmp     al, 'S'
                je      sign_taken
                cmp     al, 'P'
                jne     sign_done
                mov     fmt_plus, 1
sign_taken:
                inc     si
                mov     fmt_pos, si
sign_done:
                clc
                ret
sign_descriptor_format_error:
                jmp     format_error
sign_descriptor ENDP

; BN, BZ: blanks in numeric input ignored, or read as zeros.
blank_descriptor PROC   NEAR
                cmp     fmt_repeat_given, 0
                jne     blank_descriptor_format_error
                call    next_char
                call    upper_case
                inc     si
                mov     fmt_pos, si
                cmp     al, 'N'
                je      blank_null
                cmp     al, 'Z'
                jne     blank_descriptor_format_error
                mov     fmt_blank_zero, 1
                clc
                ret
blank_null:
                mov     fmt_blank_zero, 0
                clc
                ret
blank_descriptor_format_error:
                jmp     format_error
blank_descriptor ENDP

; AL = the character at or after SI, blanks skipped (SI stands on it); 0 at the end.
next_char       PROC    NEAR
next_char_again:
                xor     al, al
                cmp     si, fmt_end
                jae     next_char_done
                mov     al, [si]
                cmp     al, ' '
                jne     next_char_done
                inc     si
                jmp     next_char_again
next_char_done:
                ret
next_char       ENDP

upper_case      PROC    NEAR
                cmp     al, 'a'
                jb      upper_done
                cmp     al, 'z'
                ja      upper_done
                sub     al, 20h
upper_done:
                ret
upper_case      ENDP

; AX = the number at SI, with a sign (blanks between its digits skipped); SI moves past
; it. Carry set when there is no digit (SI and AX then mean nothing to the caller, who
; reads the descriptor letter at the first character after the blanks).
read_number     PROC    NEAR
                push    dx
                push    cx
                push    di
                mov     di, si                  ; where a number-less scan goes back to
                xor     bx, bx                  ; the value
                xor     cx, cx                  ; the digits read
                xor     dx, dx                  ; 1: negative
                call    next_char
                cmp     al, '-'
                jne     number_not_minus
                inc     dx
                jmp     number_signed
number_not_minus:
                cmp     al, '+'
                jne     number_digit
number_signed:
                inc     si
number_digit:
                call    next_char
                sub     al, '0'
                cmp     al, 9
                ja      number_end
                inc     si
                inc     cx
                cbw
                cmp     bx, 3276
                ja      read_number_format_error
                push    ax
                mov     ax, 10
                push    dx
                mul     bx
                pop     dx
                pop     bx
                add     bx, ax
                cmp     bx, 32767
                ja      read_number_format_error
                jmp     number_digit
number_end:
                or      cx, cx
                jnz     number_found
                mov     si, di
                stc
                jmp     number_done
number_found:
                mov     ax, bx
                or      dx, dx
                jz      number_positive
                neg     ax
number_positive:
                clc
number_done:
                pop     di
                pop     cx
                pop     dx
                ret
read_number_format_error:
                jmp     format_error
read_number     ENDP

FRT_TEXT        ENDS
                END
