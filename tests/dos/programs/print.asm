; Console helpers shared by the test programs. Near procedures in _TEXT; each keeps
; every register it does not return in.
        .8086
_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT
        PUBLIC  print_string, print_hex, print_newline, print_char
        PUBLIC  print_answer, print_carry

; DS:DX: a string ended by '$'.
print_string PROC NEAR
        push    ax
        mov     ah, 9
        int     21h
        pop     ax
        ret
print_string ENDP

; DL: one character.
print_char PROC NEAR
        push    ax
        mov     ah, 2
        int     21h
        pop     ax
        ret
print_char ENDP

; AX: four hexadecimal digits.
print_hex PROC NEAR
        push    bx
        push    cx
        push    dx
        mov     bx, ax
        mov     cx, 4
digit:  push    cx
        mov     cl, 4
        rol     bx, cl
        pop     cx
        mov     dl, bl
        and     dl, 0Fh
        add     dl, '0'
        cmp     dl, '9'
        jbe     show
        add     dl, 'A' - '0' - 10
show:   call    print_char
        loop    digit
        pop     dx
        pop     cx
        pop     bx
        ret
print_hex ENDP

; Carriage return and line feed.
print_newline PROC NEAR
        push    dx
        mov     dl, 13
        call    print_char
        mov     dl, 10
        call    print_char
        pop     dx
        ret
print_newline ENDP

; Right after an INT 21h call, DX = a label ended by '$': prints the label, the carry
; as 0 or 1, AX and BX, and a line end.
print_answer PROC NEAR
        push    dx
        call    label_and_carry
        mov     dl, ' '
        call    print_char
        call    print_hex
        call    print_char
        xchg    ax, bx
        call    print_hex
        xchg    ax, bx
        call    print_newline
        pop     dx
        ret
print_answer ENDP

; The same with the label and the carry only.
print_carry PROC NEAR
        call    label_and_carry
        call    print_newline
        ret
print_carry ENDP

; DX = label, carry flag: prints the label, a blank and the carry as 0 or 1.
label_and_carry PROC NEAR
        push    ax
        push    dx
        mov     al, '0'
        adc     al, 0
        call    print_string
        mov     dl, ' '
        call    print_char
        mov     dl, al
        call    print_char
        pop     dx
        pop     ax
        ret
label_and_carry ENDP

_TEXT   ENDS
        END
