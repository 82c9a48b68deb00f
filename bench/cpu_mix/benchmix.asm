; Integer work in the mix that compiled programs and their run-time execute, for
; measuring the CPU: arithmetic whose flags are read and arithmetic whose flags are
; overwritten unread, repeated string moves, stores and compares, segment overrides,
; near calls with stack frames, and loops. Runs a fixed number of rounds, then exits
; with status 0.
        .8086
_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:_TEXT, ES:_TEXT, SS:_TEXT
        ORG     100h
start:  cld
        mov     di, OFFSET table
        mov     cx, 64
        mov     ax, 1234h
fill:   stosw
        add     ax, 03C7h
        loop    fill

round:  ; arithmetic: a sum with carry into DX, a mixed value, a count of large ones
        mov     cx, 64
        mov     si, OFFSET table
        xor     ax, ax
        xor     dx, dx
sum:    add     ax, [si]
        adc     dx, 0
        mov     bx, ax
        shl     bx, 1
        xor     bx, dx
        and     bx, 00FFh
        add     si, 2
        cmp     bx, 0080h
        jb      small
        inc     WORD PTR count
small:  loop    sum

        ; near calls with a frame
        mov     cx, 32
calls:  push    cx
        mov     ax, cx
        call    mix
        pop     cx
        loop    calls

        ; strings: a move, a store, a compare
        mov     si, OFFSET buffer_a
        mov     di, OFFSET buffer_b
        mov     cx, 128
        rep     movsw
        mov     di, OFFSET buffer_a
        mov     al, BYTE PTR rounds
        mov     cx, 256
        rep     stosb
        mov     si, OFFSET buffer_a
        mov     di, OFFSET buffer_b
        mov     cx, 256
        repe    cmpsb

        ; segment overrides
        mov     bx, OFFSET table
        mov     cx, 32
over:   mov     ax, es:[bx]
        add     ax, cs:[bx+2]
        mov     ss:[bx+4], ax
        add     bx, 2
        dec     cx
        jnz     over

        ; a byte loop over a buffer
        mov     si, OFFSET buffer_b
        mov     cx, 100
        xor     dx, dx
bytes:  lodsb
        add     dl, al
        adc     dh, 0
        loop    bytes

        dec     WORD PTR rounds
        jz      done
        jmp     round
done:   mov     ax, 4C00h
        int     21h

; AX and the caller's CX on the stack, mixed into result.
mix:    push    bp
        mov     bp, sp
        push    si
        mov     si, ax
        add     si, [bp+4]
        sar     si, 1
        xor     si, dx
        mov     result, si
        pop     si
        pop     bp
        ret

rounds  DW      50000
count   DW      0
result  DW      0
table   DW      66 DUP (0)
buffer_a DB     256 DUP (0)
buffer_b DB     256 DUP (0)
_TEXT   ENDS
        END     start
