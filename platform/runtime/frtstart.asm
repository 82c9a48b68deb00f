; FORTRAN run-time: start-up, termination, run-time errors.
;
; FRTSTART is the program's entry point. It prepares the program (MS-DOS version, stack
; in DGROUP, memory block, uninitialised data, vectors 0 and 2, the arguments of main)
; and calls main far. Whatever way the program ends, FRTEXIT gives vectors 0 and 2 back
; the values they had before the program started.

                TITLE   FORTRAN run-time start-up and termination
                .8086

FRT_TEXT        SEGMENT WORD PUBLIC 'CODE'
FRT_TEXT        ENDS
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
CONST           SEGMENT WORD PUBLIC 'CONST'
CONST           ENDS
; Marks the end of the constants: the uninitialised data (class BSS) starts after it.
FRT_CONST_END   SEGMENT WORD PUBLIC 'CONST'
FRT_CONST_END   ENDS
_BSS            SEGMENT WORD PUBLIC 'BSS'
_BSS            ENDS
STACK           SEGMENT WORD STACK 'STACK'
STACK           ENDS
DGROUP          GROUP   _DATA, CONST, FRT_CONST_END, _BSS, STACK

                PUBLIC  FRTSTART, FRTEXIT, FRTERROR

; Room left below the arguments of main for the call frames and the routines.
ROOM_FOR_CALLS  EQU     1024

_DATA           SEGMENT
; The run-time's initialised data: 12 bytes.
psp_segment     DW      0
vectors_saved   DW      0       ; 1 once vectors 0 and 2 below hold the system's values
saved_vector0   DD      0       ; divide error, as the program found it
saved_vector2   DD      0       ; non-maskable interrupt, as the program found it
_DATA           ENDS

CONST           SEGMENT
old_dos_text    DB      'run-time error: MS-DOS 2.0 or later required', 0Dh, 0Ah, '$'
error_prefix    DB      'run-time error F'
ERROR_PREFIX_LENGTH EQU $ - error_prefix
text_unknown    DB      'unknown error', 0
text_1          DB      'divide by zero', 0
text_2          DB      'error in format', 0
text_3          DB      'write error on unit *', 0
text_4          DB      'record too long', 0
text_5          DB      'unit not connected', 0
text_6          DB      'not enough memory', 0
text_7          DB      'not enough space for arguments', 0
error_texts     DW      OFFSET DGROUP:text_unknown
                DW      OFFSET DGROUP:text_1, OFFSET DGROUP:text_2, OFFSET DGROUP:text_3
                DW      OFFSET DGROUP:text_4, OFFSET DGROUP:text_5, OFFSET DGROUP:text_6
                DW      OFFSET DGROUP:text_7
ERROR_COUNT     EQU     7
CONST           ENDS

FRT_CONST_END   SEGMENT
bss_begin       LABEL   BYTE
FRT_CONST_END   ENDS

_BSS            SEGMENT
error_message   DB      96 DUP (?)
; Start-up scratch: the arguments of main while they are built.
arg_tail        DW      ?       ; the tail copy on the stack
arg_parts       DW      ?       ; the number of parts in it
arg_path        DW      ?       ; the path copy on the stack
env_segment     DW      ?       ; 0: no environment
env_count       DW      ?       ; the number of environment strings
envp_at         DW      ?
argv_at         DW      ?
_BSS            ENDS

STACK           SEGMENT
stack_begin     DB      2048 DUP (?)
stack_end       LABEL   WORD
STACK           ENDS

FRT_TEXT        SEGMENT
                ASSUME  CS:FRT_TEXT, DS:DGROUP, SS:DGROUP
                EXTRN   main:FAR

; Entered by MS-DOS with DS = ES = PSP.
FRTSTART        PROC    FAR
                mov     ah, 30h                 ; AL = major version
                int     21h
                cmp     al, 2
                jae     version_ok
                ; MS-DOS 1 has no handles and no 4Ch: print with 09h, end through PSP:0.
                mov     ax, DGROUP
                mov     ds, ax
                mov     dx, OFFSET DGROUP:old_dos_text
                mov     ah, 09h
                int     21h
                push    es
                xor     ax, ax
                push    ax
                retf
version_ok:
                mov     bx, es                  ; PSP
                mov     dx, DGROUP
                mov     ds, dx
                mov     ss, dx
                mov     sp, OFFSET DGROUP:stack_end - 2
                ; Clear the uninitialised data.
                mov     es, dx
                cld
                mov     di, OFFSET DGROUP:bss_begin
                mov     cx, OFFSET DGROUP:stack_begin
                sub     cx, di
                xor     al, al
                rep     stosb
                mov     psp_segment, bx
                ; Save vectors 0 and 2, then take over the divide error.
                mov     ax, 3500h
                int     21h
                mov     WORD PTR saved_vector0, bx
                mov     WORD PTR saved_vector0+2, es
                mov     ax, 3502h
                int     21h
                mov     WORD PTR saved_vector2, bx
                mov     WORD PTR saved_vector2+2, es
                mov     vectors_saved, 1
                push    ds
                push    cs
                pop     ds
                mov     dx, OFFSET divide_error
                mov     ax, 2500h
                int     21h
                pop     ds
                ; Keep the PSP, the code and 64 KB of data group; less where the block
                ; is smaller. The rest goes back to MS-DOS.
                mov     es, psp_segment
                mov     bx, es:[0002h]          ; first paragraph after our block
                sub     bx, psp_segment
                mov     ax, DGROUP
                sub     ax, psp_segment
                add     ax, 1000h
                jc      size_chosen
                cmp     ax, bx
                jae     size_chosen
                mov     bx, ax
size_chosen:
                mov     ah, 4Ah
                int     21h
                jnc     memory_kept
                mov     ax, 6
                jmp     FRTERROR
memory_kept:
                call    build_arguments         ; pushes envp, argv, argc
                sti
                xor     bp, bp
                call    main
                call    FRTEXIT                 ; AX: main's value
FRTSTART        ENDP

; The run-time's divide-error handler, in force until something replaces vector 0.
divide_error    PROC    FAR
                mov     ax, DGROUP
                mov     ds, ax
                mov     ax, 1
                jmp     FRTERROR
divide_error    ENDP

; AX = exit status (low byte). Gives vectors 0 and 2 back and ends the program.
FRTEXIT         PROC    FAR
                mov     bx, DGROUP
                mov     ds, bx
                push    ax
                cmp     vectors_saved, 0
                je      vectors_given_back
                push    ds
                lds     dx, saved_vector0
                mov     ax, 2500h
                int     21h
                pop     ds
                push    ds
                lds     dx, saved_vector2
                mov     ax, 2502h
                int     21h
                pop     ds
vectors_given_back:
                pop     ax
                mov     ah, 4Ch
                int     21h
FRTEXIT         ENDP

; AX = run-time error number. Writes "run-time error F<number>: <text>" and CR LF on
; the standard error handle, then ends the program with exit status 1.
FRTERROR        PROC    FAR
                mov     bx, DGROUP
                mov     ds, bx
                mov     es, bx
                cld
                mov     dx, ax                  ; keep the number
                mov     di, OFFSET DGROUP:error_message
                mov     si, OFFSET DGROUP:error_prefix
                mov     cx, ERROR_PREFIX_LENGTH
                rep     movsb
                ; The number in decimal: digits pushed lowest first, popped highest first.
                mov     ax, dx
                mov     bx, 10
                xor     cx, cx
number_digit:
                push    dx
                xor     dx, dx
                div     bx
                mov     si, dx                  ; the digit
                pop     dx
                push    si
                inc     cx
                or      ax, ax
                jnz     number_digit
number_out:
                pop     ax
                add     al, '0'
                stosb
                loop    number_out
                mov     al, ':'
                stosb
                mov     al, ' '
                stosb
                ; The text: entry 0 for numbers the table does not know.
                xor     bx, bx
                cmp     dx, ERROR_COUNT
                ja      text_chosen
                mov     bx, dx
text_chosen:
                shl     bx, 1
                mov     si, error_texts[bx]
text_copy:
                lodsb
                or      al, al
                jz      text_copied
                stosb
                jmp     text_copy
text_copied:
                mov     al, 0Dh
                stosb
                mov     al, 0Ah
                stosb
                mov     cx, di
                mov     dx, OFFSET DGROUP:error_message
                sub     cx, dx
                mov     bx, 2
                mov     ah, 40h
                int     21h
                mov     ax, 1
                call    FRTEXIT
FRTERROR        ENDP

; Builds the arguments of main on the stack and pushes, for a far call of
; main(argc, argv, envp): envp (segment, offset), argv (segment, offset), argc.
;
; argv[0] is the program's path from the environment, argv[1] onwards the blank- or
; tab-separated parts of the command tail, read from PSP:81h up to its first carriage
; return or zero byte. The strings are copied onto the stack and split there, so the PSP
; stays as it was. envp points at the environment's strings where they lie. Both
; vectors are far addresses ending with a null entry.
;
; Stack use, from high to low: tail copy, path copy, envp, argv, argc.
build_arguments PROC    NEAR
                pop     bp                      ; our return address: off the stack
                ; The tail's text, copied and split into parts.
                mov     es, psp_segment
                mov     di, 0081h
                mov     cx, 127
                call    string_length
                call    copy_to_stack
                mov     arg_tail, ax
                mov     si, ax
                xor     bx, bx                  ; BX counts the parts
                mov     ah, 1                   ; 1: the byte before was a separator
tail_split:
                mov     al, [si]
                or      al, al
                jz      tail_split_done
                cmp     al, ' '
                je      tail_separator
                cmp     al, 09h
                je      tail_separator
                or      ah, ah
                jz      tail_split_next
                inc     bx                      ; a part begins here
                xor     ah, ah
                jmp     tail_split_next
tail_separator:
                mov     BYTE PTR [si], 0
                mov     ah, 1
tail_split_next:
                inc     si
                jmp     tail_split
tail_split_done:
                mov     arg_parts, bx
                ; The environment: its strings end with an empty one, then a count word
                ; and the program's path. Scanned at most 32 KB far.
                mov     es, psp_segment
                mov     ax, es:[002Ch]
                mov     env_segment, ax
                xor     di, di
                or      ax, ax
                jz      no_path
                mov     es, ax
environment_string:
                cmp     di, 8000h
                jae     no_environment
                cmp     BYTE PTR es:[di], 0
                je      environment_end
                inc     env_count
environment_skip:
                inc     di
                cmp     di, 8000h
                jae     no_environment
                cmp     BYTE PTR es:[di-1], 0
                jne     environment_skip
                jmp     environment_string
no_environment:
                mov     env_segment, 0          ; not ended: treated as none
                mov     env_count, 0
                jmp     no_path
environment_end:
                cmp     WORD PTR es:[di+1], 1
                jb      no_path
                add     di, 3
                mov     cx, 127
                call    string_length
                jmp     path_measured
no_path:
                push    ds                      ; an empty path
                pop     es
                mov     di, OFFSET DGROUP:arg_parts ; any address: nothing is copied
                xor     cx, cx
path_measured:
                call    copy_to_stack
                mov     arg_path, ax
                ; Room for both vectors, and for the calls below them.
                mov     ax, env_count
                add     ax, arg_parts
                add     ax, 4                   ; argv[0], argc, two null entries
                cmp     ax, 1000h
                jae     no_room
                shl     ax, 1
                shl     ax, 1
                add     ax, ROOM_FOR_CALLS
                add     ax, OFFSET DGROUP:stack_begin
                jc      no_room
                cmp     ax, sp
                jb      room_enough
no_room:
                mov     ax, 7
                jmp     FRTERROR
room_enough:
                ; envp: one far address per environment string, then a null one.
                push    ss
                pop     es
                mov     cx, env_count
                mov     ax, cx
                inc     ax
                shl     ax, 1
                shl     ax, 1
                sub     sp, ax
                mov     di, sp
                mov     envp_at, di
                push    ds
                mov     ds, env_segment
                xor     si, si
                jcxz    envp_done
envp_entry:
                mov     ax, si
                stosw
                mov     ax, ds
                stosw
envp_skip:
                lodsb
                or      al, al
                jnz     envp_skip
                loop    envp_entry
envp_done:
                pop     ds
                xor     ax, ax
                stosw
                stosw
                ; argv: the path, each part of the tail, then a null entry.
                mov     cx, arg_parts
                mov     ax, cx
                add     ax, 2
                shl     ax, 1
                shl     ax, 1
                sub     sp, ax
                mov     di, sp
                mov     argv_at, di
                mov     ax, arg_path
                stosw
                mov     ax, ss
                stosw
                mov     si, arg_tail
                jcxz    argv_done
argv_entry:
                cmp     BYTE PTR [si], 0
                jne     argv_part
                inc     si
                jmp     argv_entry
argv_part:
                mov     ax, si
                stosw
                mov     ax, ss
                stosw
argv_skip:
                lodsb
                or      al, al
                jnz     argv_skip
                loop    argv_entry
argv_done:
                xor     ax, ax
                stosw
                stosw
                ; main(argc, argv, envp): envp pushed first, argc lowest.
                push    ss
                push    envp_at
                push    ss
                push    argv_at
                mov     ax, arg_parts
                inc     ax
                push    ax
                jmp     bp
build_arguments ENDP

; CX = the length of the string at ES:DI, which ends at its first NUL or CR, or after
; CX bytes.
string_length   PROC    NEAR
                push    di
                mov     dx, cx
                xor     cx, cx
length_next:
                cmp     cx, dx
                jae     length_done
                mov     al, es:[di]
                or      al, al
                jz      length_done
                cmp     al, 0Dh
                je      length_done
                inc     di
                inc     cx
                jmp     length_next
length_done:
                pop     di
                ret
string_length   ENDP

; Copies the CX bytes at ES:DI onto the stack, below what the caller has there, with a
; NUL after them; AX = the copy's offset. Takes an even number of bytes off SP.
copy_to_stack   PROC    NEAR
                pop     dx                      ; return address
                mov     ax, cx
                add     ax, 2
                and     ax, 0FFFEh
                sub     sp, ax
                push    ds
                push    es
                pop     ds
                mov     si, di
                push    ss
                pop     es
                mov     di, sp
                add     di, 2                   ; above the saved DS
                mov     ax, di
                rep     movsb
                mov     BYTE PTR es:[di], 0
                pop     ds
                jmp     dx
copy_to_stack   ENDP

FRT_TEXT        ENDS
                END     FRTSTART
