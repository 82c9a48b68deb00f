// Every mnemonic and operand form, assembled and handed to binutils' objdump, which
// must read each one back as the instruction written. Skipped where objdump is absent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "toolchain/asm86/asm86.h"
#include "toolchain/asm86/instruction_table.h"

namespace {

struct Case {
  const char* source;    // one instruction, as a source line
  const char* expected;  // objdump's Intel-syntax text; {+N}: this instruction's address + N
};

// clang-format off
const Case kCorpus[] = {
    // MOV: accumulator and direct address, immediates, r/m both ways, segment registers
    {"MOV AX, BX", "mov ax,bx"},
    {"MOV AL, BL", "mov al,bl"},
    {"MOV AL, [1234h]", "mov al,ds:0x1234"},
    {"MOV AX, [1234h]", "mov ax,ds:0x1234"},
    {"MOV [1234h], AL", "mov ds:0x1234,al"},
    {"MOV [1234h], AX", "mov ds:0x1234,ax"},
    {"MOV BX, [1234h]", "mov bx,WORD PTR ds:0x1234"},
    {"MOV CL, 12h", "mov cl,0x12"},
    {"MOV SI, 1234h", "mov si,0x1234"},
    {"MOV AX, -1", "mov ax,0xffff"},
    {"MOV DX, [BX+SI]", "mov dx,WORD PTR [bx+si]"},
    {"MOV CH, [BP+DI+7]", "mov ch,BYTE PTR [bp+di+0x7]"},
    {"MOV [BX+DI-2], SP", "mov WORD PTR [bx+di-0x2],sp"},
    {"MOV [BP], DL", "mov BYTE PTR [bp+0x0],dl"},
    {"MOV BX, [SI+1000h]", "mov bx,WORD PTR [si+0x1000]"},
    {"MOV AX, 4[BX][SI]", "mov ax,WORD PTR [bx+si+0x4]"},
    {"MOV DS, AX", "mov ds,ax"},
    {"MOV [DI], ES", "mov WORD PTR [di],es"},
    {"MOV ES, WORD PTR [BX]", "mov es,WORD PTR [bx]"},
    {"MOV BYTE PTR [BX], 5", "mov BYTE PTR [bx],0x5"},
    {"MOV WORD PTR [BP+SI+300h], 1234h", "mov WORD PTR [bp+si+0x300],0x1234"},
    {"MOV AX, ES:[BX]", "mov ax,WORD PTR es:[bx]"},
    {"MOV AX, CS:[1234h]", "mov ax,cs:0x1234"},
    {"MOV AL, SS:[SI]", "mov al,BYTE PTR ss:[si]"},
    {"MOV AX, DS:[BP]", "mov ax,WORD PTR ds:[bp+0x0]"},
    {"MOV AX, SS:[BP+2]", "mov ax,WORD PTR [bp+0x2]"},
    // The eight arithmetic operations: every form of ADD, one or two of each other
    {"ADD AL, 7", "add al,0x7"},
    {"ADD AX, 1234h", "add ax,0x1234"},
    {"ADD BX, 5", "add bx,0x5"},
    {"ADD BX, -2", "add bx,0xfffe"},
    {"ADD BL, 7", "add bl,0x7"},
    {"ADD BX, 1234h", "add bx,0x1234"},
    {"ADD CL, DL", "add cl,dl"},
    {"ADD CX, DX", "add cx,dx"},
    {"ADD [BX], AL", "add BYTE PTR [bx],al"},
    {"ADD [BX], AX", "add WORD PTR [bx],ax"},
    {"ADD AL, [BX]", "add al,BYTE PTR [bx]"},
    {"ADD AX, [BX]", "add ax,WORD PTR [bx]"},
    {"ADD WORD PTR [BX], 5", "add WORD PTR [bx],0x5"},
    {"ADD BYTE PTR [BX], 5", "add BYTE PTR [bx],0x5"},
    {"ADD WORD PTR [BX], 1234h", "add WORD PTR [bx],0x1234"},
    {"OR AL, 1", "or al,0x1"},
    {"OR WORD PTR [DI], 8000h", "or WORD PTR [di],0x8000"},
    {"ADC SI, DI", "adc si,di"},
    {"ADC AX, 0", "adc ax,0x0"},
    {"SBB AX, 200h", "sbb ax,0x200"},
    {"SBB DH, [BX+SI+1]", "sbb dh,BYTE PTR [bx+si+0x1]"},
    {"AND CX, 0FFh", "and cx,0xff"},
    {"AND AL, 0Fh", "and al,0xf"},
    {"SUB DL, [BP+2]", "sub dl,BYTE PTR [bp+0x2]"},
    {"SUB SP, 10", "sub sp,0xa"},
    {"XOR AX, AX", "xor ax,ax"},
    {"XOR [BX], CL", "xor BYTE PTR [bx],cl"},
    {"CMP WORD PTR [SI], -1", "cmp WORD PTR [si],0xffff"},
    {"CMP AL, 'A'", "cmp al,0x41"},
    {"CMP AX, 7FFFh", "cmp ax,0x7fff"},
    // TEST and XCHG, both operand orders
    {"TEST AL, 1", "test al,0x1"},
    {"TEST AX, 8000h", "test ax,0x8000"},
    {"TEST BL, 80h", "test bl,0x80"},
    {"TEST BYTE PTR [BX], 1", "test BYTE PTR [bx],0x1"},
    {"TEST WORD PTR [BX], 1", "test WORD PTR [bx],0x1"},
    {"TEST CX, DX", "test cx,dx"},
    {"TEST [BX], AL", "test BYTE PTR [bx],al"},
    {"TEST AX, [BX]", "test WORD PTR [bx],ax"},
    {"XCHG AX, BX", "xchg bx,ax"},
    {"XCHG SI, AX", "xchg si,ax"},
    {"XCHG AL, BL", "xchg bl,al"},
    {"XCHG [BX], CX", "xchg WORD PTR [bx],cx"},
    {"XCHG DL, [SI]", "xchg BYTE PTR [si],dl"},
    // INC, DEC, PUSH, POP
    {"INC AX", "inc ax"},
    {"INC BL", "inc bl"},
    {"INC WORD PTR [BX]", "inc WORD PTR [bx]"},
    {"DEC SI", "dec si"},
    {"DEC BYTE PTR [DI]", "dec BYTE PTR [di]"},
    {"DEC DH", "dec dh"},
    {"PUSH AX", "push ax"},
    {"PUSH ES", "push es"},
    {"PUSH CS", "push cs"},
    {"PUSH SS", "push ss"},
    {"PUSH DS", "push ds"},
    {"PUSH WORD PTR [BX]", "push WORD PTR [bx]"},
    {"PUSH [BP+4]", "push WORD PTR [bp+0x4]"},
    {"POP DI", "pop di"},
    {"POP DS", "pop ds"},
    {"POP ES", "pop es"},
    {"POP SS", "pop ss"},
    {"POP WORD PTR [BX+2]", "pop WORD PTR [bx+0x2]"},
    // The one-operand group
    {"NOT AX", "not ax"},
    {"NEG BYTE PTR [BX]", "neg BYTE PTR [bx]"},
    {"MUL CL", "mul cl"},
    {"IMUL WORD PTR [SI]", "imul WORD PTR [si]"},
    {"DIV BX", "div bx"},
    {"IDIV BYTE PTR [BP-1]", "idiv BYTE PTR [bp-0x1]"},
    // Shifts and rotates by 1 and by CL
    {"ROL AL, 1", "rol al,1"},
    {"ROR AX, CL", "ror ax,cl"},
    {"RCL BYTE PTR [BX], 1", "rcl BYTE PTR [bx],1"},
    {"RCR WORD PTR [BX], CL", "rcr WORD PTR [bx],cl"},
    {"SHL AX, 1", "shl ax,1"},
    {"SAL BL, CL", "shl bl,cl"},
    {"SHR DX, 1", "shr dx,1"},
    {"SAR AX, CL", "sar ax,cl"},
    // The 8086's undocumented reg 6 of the shifts: objdump reads it as SHL.
    {"SETMO AL, 1", "shl al,1"},
    {"SETMO WORD PTR [BX], CL", "shl WORD PTR [bx],cl"},
    // Addresses and far pointers
    {"LEA BX, [BP+SI+4]", "lea bx,[bp+si+0x4]"},
    {"LDS SI, DWORD PTR [BX]", "lds si,DWORD PTR [bx]"},
    {"LES DI, [BP+6]", "les di,DWORD PTR [bp+0x6]"},
    // Ports and interrupts
    {"IN AL, 60h", "in al,0x60"},
    {"IN AX, 40h", "in ax,0x40"},
    {"IN AL, DX", "in al,dx"},
    {"IN AX, DX", "in ax,dx"},
    {"OUT 20h, AL", "out 0x20,al"},
    {"OUT 40h, AX", "out 0x40,ax"},
    {"OUT DX, AL", "out dx,al"},
    {"OUT DX, AX", "out dx,ax"},
    {"INT 3", "int3"},
    {"INT3", "int3"},
    {"INT 21h", "int 0x21"},
    {"INTO", "into"},
    {"IRET", "iret"},
    {"AAM", "aam 0xa"},
    {"AAD", "aad 0xa"},
    {"AAM 16", "aam 0x10"},
    {"RET", "ret"},
    {"RET 4", "ret 0x4"},
    {"RETN", "ret"},
    {"RETF", "retf"},
    {"RETF 6", "retf 0x6"},
    // Conditional jumps under every name, loops, JCXZ
    {"JO $+2", "jo {+2}"},
    {"JNO $", "jno {+0}"},
    {"JB $+10", "jb {+10}"},
    {"JC $", "jb {+0}"},
    {"JNAE $", "jb {+0}"},
    {"JAE $", "jae {+0}"},
    {"JNB $", "jae {+0}"},
    {"JNC $", "jae {+0}"},
    {"JE $-100", "je {-100}"},
    {"JZ $", "je {+0}"},
    {"JNE $+129", "jne {+129}"},
    {"JNZ $", "jne {+0}"},
    {"JBE $", "jbe {+0}"},
    {"JNA $", "jbe {+0}"},
    {"JA $", "ja {+0}"},
    {"JNBE $", "ja {+0}"},
    {"JS $", "js {+0}"},
    {"JNS $", "jns {+0}"},
    {"JP $", "jp {+0}"},
    {"JPE $", "jp {+0}"},
    {"JNP $", "jnp {+0}"},
    {"JPO $", "jnp {+0}"},
    {"JL $", "jl {+0}"},
    {"JNGE $", "jl {+0}"},
    {"JGE $", "jge {+0}"},
    {"JNL $", "jge {+0}"},
    {"JLE $", "jle {+0}"},
    {"JNG $", "jle {+0}"},
    {"JG $", "jg {+0}"},
    {"JNLE $", "jg {+0}"},
    {"JCXZ $", "jcxz {+0}"},
    {"LOOP $", "loop {+0}"},
    {"LOOPE $", "loope {+0}"},
    {"LOOPZ $", "loope {+0}"},
    {"LOOPNE $", "loopne {+0}"},
    {"LOOPNZ $", "loopne {+0}"},
    // Unconditional jumps and calls: short, near, far, indirect
    {"JMP SHORT $", "jmp {+0}"},
    {"JMP $+50", "jmp {+50}"},
    {"JMP NEAR PTR $", "jmp {+0}"},
    {"JMP $+1000h", "jmp {+4096}"},
    {"JMP first", "jmp 0x0"},
    {"CALL first", "call 0x0"},
    {"CALL $+3", "call {+3}"},
    {"JMP FAR PTR first", "jmp 0x0:0x0"},
    {"CALL FAR PTR first", "call 0x0:0x0"},
    {"CALL faraway", "call 0x0:0x0"},
    {"JMP BX", "jmp bx"},
    {"JMP WORD PTR [BX]", "jmp WORD PTR [bx]"},
    {"JMP [SI]", "jmp WORD PTR [si]"},
    {"JMP DWORD PTR ES:[BX]", "jmp DWORD PTR es:[bx]"},
    {"CALL SI", "call si"},
    {"CALL WORD PTR [BP+4]", "call WORD PTR [bp+0x4]"},
    {"CALL DWORD PTR [BX+8]", "call DWORD PTR [bx+0x8]"},
    // String instructions, alone, with operands and with repeat prefixes
    {"MOVSB", "movs BYTE PTR es:[di],BYTE PTR ds:[si]"},
    {"MOVSW", "movs WORD PTR es:[di],WORD PTR ds:[si]"},
    {"CMPSB", "cmps BYTE PTR ds:[si],BYTE PTR es:[di]"},
    {"CMPSW", "cmps WORD PTR ds:[si],WORD PTR es:[di]"},
    {"STOSB", "stos BYTE PTR es:[di],al"},
    {"STOSW", "stos WORD PTR es:[di],ax"},
    {"LODSB", "lods al,BYTE PTR ds:[si]"},
    {"LODSW", "lods ax,WORD PTR ds:[si]"},
    {"SCASB", "scas al,BYTE PTR es:[di]"},
    {"SCASW", "scas ax,WORD PTR es:[di]"},
    {"MOVS BYTE PTR ES:[DI], CS:[SI]", "movs BYTE PTR es:[di],BYTE PTR cs:[si]"},
    {"MOVS WORD PTR [DI], [SI]", "movs WORD PTR es:[di],WORD PTR ds:[si]"},
    {"CMPS BYTE PTR ES:[SI], [DI]", "cmps BYTE PTR es:[si],BYTE PTR es:[di]"},
    {"LODS WORD PTR SS:[SI]", "lods ax,WORD PTR ss:[si]"},
    {"STOS BYTE PTR [DI]", "stos BYTE PTR es:[di],al"},
    {"SCAS WORD PTR ES:[DI]", "scas ax,WORD PTR es:[di]"},
    {"REP MOVSW", "rep movs WORD PTR es:[di],WORD PTR ds:[si]"},
    {"REPE CMPSB", "repz cmps BYTE PTR ds:[si],BYTE PTR es:[di]"},
    {"REPZ CMPSW", "repz cmps WORD PTR ds:[si],WORD PTR es:[di]"},
    {"REPNE SCASB", "repnz scas al,BYTE PTR es:[di]"},
    {"REPNZ SCASW", "repnz scas ax,WORD PTR es:[di]"},
    {"REP STOSB", "rep stos BYTE PTR es:[di],al"},
    {"XLAT", "xlat BYTE PTR ds:[bx]"},
    {"XLATB", "xlat BYTE PTR ds:[bx]"},
    {"XLAT BYTE PTR ES:[BX]", "xlat BYTE PTR es:[bx]"},
    {"LOCK XCHG AX, [BX]", "lock xchg WORD PTR [bx],ax"},
    // Instructions without operands
    {"AAA", "aaa"}, {"AAS", "aas"}, {"DAA", "daa"}, {"DAS", "das"},
    {"CBW", "cbw"}, {"CWD", "cwd"}, {"CLC", "clc"}, {"CLD", "cld"},
    {"CLI", "cli"}, {"CMC", "cmc"}, {"STC", "stc"}, {"STD", "std"},
    {"STI", "sti"}, {"HLT", "hlt"}, {"LAHF", "lahf"}, {"SAHF", "sahf"},
    {"WAIT", "fwait"}, {"NOP", "nop"}, {"POPF", "popf"}, {"PUSHF", "pushf"},
    {"SALC", "(bad)"},  // the 8086 sets AL from CF; objdump knows no such instruction
    {"ESC 1, [BX]", "fmul DWORD PTR [bx]"},
    {"ESC 09h, AX", "fxch st(0)"},
    // The coprocessor: control, loads and stores, arithmetic, compares
    {"FNINIT", "fninit"},
    {"FINIT", "finit"},
    {"FNCLEX", "fnclex"},
    {"FCLEX", "fclex"},
    {"FLDCW [BX]", "fldcw WORD PTR [bx]"},
    {"FNSTCW WORD PTR [BX]", "fnstcw WORD PTR [bx]"},
    {"FSTCW [BP-2]", "fstcw WORD PTR [bp-0x2]"},
    {"FNSTSW [SI]", "fnstsw WORD PTR [si]"},
    {"FSTSW WORD PTR [DI]", "fstsw WORD PTR [di]"},
    {"FLD DWORD PTR [BX]", "fld DWORD PTR [bx]"},
    {"FLD QWORD PTR [BX+SI]", "fld QWORD PTR [bx+si]"},
    {"FLD TBYTE PTR ES:[BX]", "fld TBYTE PTR es:[bx]"},
    {"FLD ST(3)", "fld st(3)"},
    {"FLD ST", "fld st(0)"},
    {"FST DWORD PTR [BX]", "fst DWORD PTR [bx]"},
    {"FST QWORD PTR [BX]", "fst QWORD PTR [bx]"},
    {"FST ST(2)", "fst st(2)"},
    {"FSTP DWORD PTR [BX]", "fstp DWORD PTR [bx]"},
    {"FSTP QWORD PTR [BP+8]", "fstp QWORD PTR [bp+0x8]"},
    {"FSTP TBYTE PTR [BX]", "fstp TBYTE PTR [bx]"},
    {"FSTP ST(1)", "fstp st(1)"},
    {"FILD WORD PTR [BX]", "fild WORD PTR [bx]"},
    {"FILD DWORD PTR [BX]", "fild DWORD PTR [bx]"},
    {"FIST WORD PTR [BX]", "fist WORD PTR [bx]"},
    {"FIST DWORD PTR [BX]", "fist DWORD PTR [bx]"},
    {"FISTP WORD PTR [BX]", "fistp WORD PTR [bx]"},
    {"FISTP DWORD PTR [BX]", "fistp DWORD PTR [bx]"},
    {"FADD DWORD PTR [BX]", "fadd DWORD PTR [bx]"},
    {"FADD QWORD PTR [BX]", "fadd QWORD PTR [bx]"},
    {"FADD ST, ST(2)", "fadd st,st(2)"},
    {"FADD ST(2), ST", "fadd st(2),st"},
    {"FADD", "faddp st(1),st"},
    {"FADDP ST(3), ST", "faddp st(3),st"},
    {"FADDP", "faddp st(1),st"},
    {"FMUL DWORD PTR [BX]", "fmul DWORD PTR [bx]"},
    {"FMUL QWORD PTR [BX]", "fmul QWORD PTR [bx]"},
    {"FMUL ST, ST(1)", "fmul st,st(1)"},
    {"FMUL ST(1), ST", "fmul st(1),st"},
    {"FMUL", "fmulp st(1),st"},
    {"FMULP ST(2), ST", "fmulp st(2),st"},
    {"FMULP", "fmulp st(1),st"},
    {"FSUB DWORD PTR [BX]", "fsub DWORD PTR [bx]"},
    {"FSUB QWORD PTR [BX]", "fsub QWORD PTR [bx]"},
    {"FSUB ST, ST(1)", "fsub st,st(1)"},
    {"FSUB ST(1), ST", "fsub st(1),st"},
    {"FSUB", "fsubp st(1),st"},
    {"FSUBP ST(2), ST", "fsubp st(2),st"},
    {"FSUBP", "fsubp st(1),st"},
    {"FSUBR DWORD PTR [BX]", "fsubr DWORD PTR [bx]"},
    {"FSUBR QWORD PTR [BX]", "fsubr QWORD PTR [bx]"},
    {"FSUBR ST, ST(1)", "fsubr st,st(1)"},
    {"FSUBR ST(1), ST", "fsubr st(1),st"},
    {"FSUBR", "fsubrp st(1),st"},
    {"FSUBRP ST(2), ST", "fsubrp st(2),st"},
    {"FSUBRP", "fsubrp st(1),st"},
    {"FDIV DWORD PTR [BX]", "fdiv DWORD PTR [bx]"},
    {"FDIV QWORD PTR [BX]", "fdiv QWORD PTR [bx]"},
    {"FDIV ST, ST(1)", "fdiv st,st(1)"},
    {"FDIV ST(1), ST", "fdiv st(1),st"},
    {"FDIV", "fdivp st(1),st"},
    {"FDIVP ST(2), ST", "fdivp st(2),st"},
    {"FDIVP", "fdivp st(1),st"},
    {"FDIVR DWORD PTR [BX]", "fdivr DWORD PTR [bx]"},
    {"FDIVR QWORD PTR [BX]", "fdivr QWORD PTR [bx]"},
    {"FDIVR ST, ST(1)", "fdivr st,st(1)"},
    {"FDIVR ST(1), ST", "fdivr st(1),st"},
    {"FDIVR", "fdivrp st(1),st"},
    {"FDIVRP ST(2), ST", "fdivrp st(2),st"},
    {"FDIVRP", "fdivrp st(1),st"},
    {"FCOM DWORD PTR [BX]", "fcom DWORD PTR [bx]"},
    {"FCOM QWORD PTR [BX]", "fcom QWORD PTR [bx]"},
    {"FCOM ST(2)", "fcom st(2)"},
    {"FCOM", "fcom st(1)"},
    {"FCOMP DWORD PTR [BX]", "fcomp DWORD PTR [bx]"},
    {"FCOMP QWORD PTR [BX]", "fcomp QWORD PTR [bx]"},
    {"FCOMP ST(3)", "fcomp st(3)"},
    {"FCOMP", "fcomp st(1)"},
    {"FCOMPP", "fcompp"},
    {"FTST", "ftst"},
    {"FCHS", "fchs"},
    {"FABS", "fabs"},
    {"FXCH ST(2)", "fxch st(2)"},
    {"FXCH", "fxch st(1)"},
    {"FLDZ", "fldz"},
    {"FLDPI", "fldpi"},
    {"FLDL2T", "fldl2t"},
    {"FLDL2E", "fldl2e"},
    {"FLDLG2", "fldlg2"},
    {"FLDLN2", "fldln2"},
    // integer arithmetic and compares, word and short integers
    {"FIADD WORD PTR [BX]", "fiadd WORD PTR [bx]"},
    {"FIADD DWORD PTR [BX]", "fiadd DWORD PTR [bx]"},
    {"FIMUL WORD PTR [BX]", "fimul WORD PTR [bx]"},
    {"FIMUL DWORD PTR [SI]", "fimul DWORD PTR [si]"},
    {"FISUB WORD PTR [BX]", "fisub WORD PTR [bx]"},
    {"FISUB DWORD PTR [BX]", "fisub DWORD PTR [bx]"},
    {"FISUBR WORD PTR [BX]", "fisubr WORD PTR [bx]"},
    {"FISUBR DWORD PTR [BX]", "fisubr DWORD PTR [bx]"},
    {"FIDIV WORD PTR [BX]", "fidiv WORD PTR [bx]"},
    {"FIDIV DWORD PTR [BX]", "fidiv DWORD PTR [bx]"},
    {"FIDIVR WORD PTR [BX]", "fidivr WORD PTR [bx]"},
    {"FIDIVR DWORD PTR [BX]", "fidivr DWORD PTR [bx]"},
    {"FICOM WORD PTR [BX]", "ficom WORD PTR [bx]"},
    {"FICOM DWORD PTR [BX]", "ficom DWORD PTR [bx]"},
    {"FICOMP WORD PTR [BX]", "ficomp WORD PTR [bx]"},
    {"FICOMP DWORD PTR [BX]", "ficomp DWORD PTR [bx]"},
    // long integers and packed decimals
    {"FILD QWORD PTR [BX]", "fild QWORD PTR [bx]"},
    {"FISTP QWORD PTR [BP-8]", "fistp QWORD PTR [bp-0x8]"},
    {"FBLD TBYTE PTR [BX]", "fbld TBYTE PTR [bx]"},
    {"FBSTP TBYTE PTR ES:[DI]", "fbstp TBYTE PTR es:[di]"},
    // the stack top, the stack pointer, transcendental
    {"FSQRT", "fsqrt"},
    {"FSCALE", "fscale"},
    {"FPREM", "fprem"},
    {"FRNDINT", "frndint"},
    {"FXTRACT", "fxtract"},
    {"FXAM", "fxam"},
    {"FPTAN", "fptan"},
    {"FPATAN", "fpatan"},
    {"F2XM1", "f2xm1"},
    {"FYL2X", "fyl2x"},
    {"FYL2XP1", "fyl2xp1"},
    {"FINCSTP", "fincstp"},
    {"FDECSTP", "fdecstp"},
    {"FFREE ST(3)", "ffree st(3)"},
    {"FNOP", "fnop"},
    // control: interrupt mask, environment and state
    {"FNENI", "fneni(8087 only)"},
    {"FENI", "feni(8087 only)"},
    {"FNDISI", "fndisi(8087 only)"},
    {"FDISI", "fdisi(8087 only)"},
    {"FLDENV [BX]", "fldenv [bx]"},
    {"FNSTENV [BP-14]", "fnstenv [bp-0xe]"},
    {"FSTENV [BX]", "fstenv [bx]"},
    {"FRSTOR [SI]", "frstor [si]"},
    {"FNSAVE [BX]", "fnsave [bx]"},
    {"FSAVE ES:[BX]", "fsave es:[bx]"},
    {"FLD1", "fld1"},
    {"FWAIT", "fwait"},
};
// clang-format on

std::string collapse_blanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// {+N} and {-N} become objdump's spelling of address + N.
std::string expected_text(const std::string& pattern, long address) {
  static const std::regex placeholder(R"(\{([+-]\d+)\})");
  std::smatch m;
  if (!std::regex_search(pattern, m, placeholder)) return pattern;
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", address + std::stol(m[1].str()));
  return m.prefix().str() + hex + m.suffix().str();
}

struct Disassembled {
  long address;
  std::string text;
};

std::vector<Disassembled> objdump(const std::vector<std::uint8_t>& image) {
  std::string path = testing::TempDir() + "asm86_corpus_" + std::to_string(::getpid()) + ".bin";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  std::string command = "objdump -D -b binary -m i8086 -M intel " + path + " 2>/dev/null";
  std::vector<Disassembled> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  // "   1a:\t8b c3                \tmov    ax,bx"; lines without text continue the bytes.
  static const std::regex row(R"(^\s*([0-9a-f]+):\t[0-9a-f ]+\t(.*)$)");
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::smatch m;
    if (std::regex_match(line, m, row))
      lines.push_back({std::stol(m[1].str(), nullptr, 16), collapse_blanks(m[2].str())});
  }
  pclose(pipe);
  std::remove(path.c_str());
  return lines;
}

bool objdump_available() { return std::system("objdump --version >/dev/null 2>&1") == 0; }

TEST(InstructionCorpus, ObjdumpReadsEachFormBackAsWritten) {
  if (!objdump_available()) GTEST_SKIP() << "objdump is not installed";
  std::string source =
      "CODE SEGMENT BYTE PUBLIC 'CODE'\n"
      "ASSUME CS:CODE\n"
      "first: NOP\n"
      "faraway PROC FAR\n"
      "faraway ENDP\n"
      "DB 200 DUP (90h)\n";  // keeps `first` out of short range
  for (const Case& c : kCorpus) source += std::string("  ") + c.source + "\n";
  source += "CODE ENDS\nEND\n";
  auto result = toolchain::asm86::assemble(source, "corpus.asm");
  ASSERT_TRUE(result.ok()) << result.errors.front().to_string();
  std::vector<std::uint8_t> image;
  for (const auto& d : result.module.data) {
    ASSERT_EQ(d.segment, 0);
    if (image.size() < d.offset + d.bytes.size()) image.resize(d.offset + d.bytes.size());
    std::copy(d.bytes.begin(), d.bytes.end(), image.begin() + d.offset);
  }
  std::vector<Disassembled> lines = objdump(image);
  ASSERT_GT(lines.size(), 201u);
  std::size_t next = 201;  // after `first` and the padding
  for (const Case& c : kCorpus) {
    ASSERT_LT(next, lines.size()) << "objdump ran out of instructions at " << c.source;
    const Disassembled& d = lines[next++];
    std::string expected = collapse_blanks(expected_text(c.expected, d.address));
    ASSERT_EQ(d.text, expected) << "source: " << c.source << " at offset " << std::hex << d.address;
  }
  EXPECT_EQ(next, lines.size());
}

TEST(InstructionCorpus, CoversEveryMnemonicOfTheTable) {
  for (const auto& form : toolchain::asm86::instruction_forms()) {
    bool found = false;
    for (const Case& c : kCorpus) {
      std::string_view source = c.source;
      std::string_view word = source.substr(0, source.find(' '));
      found = found || word == form.mnemonic;
    }
    EXPECT_TRUE(found) << form.mnemonic << " has no case in the corpus";
  }
}

}  // namespace
