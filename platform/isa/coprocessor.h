// The 8087 instruction set as data: one row per encoding under the escape opcodes
// D8h-DFh. A row is selected by the escape opcode, whether the ModRM byte names memory
// (mod 0-2) or a register (mod 3), its reg field and, for some register rows, its rm
// field. Encodings without a row are not 8087 instructions.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace isa {

// The operation, the same for every operand form of a mnemonic ("fadd m32" and
// "fadd st, st(i)"), so that an executor can switch on it.
enum class Fpu : std::uint8_t {
  // transfers
  kFld, kFst, kFstp, kFxch, kFild, kFist, kFistp, kFbld, kFbstp,
  // arithmetic
  kFadd, kFaddp, kFmul, kFmulp, kFsub, kFsubp, kFsubr, kFsubrp, kFdiv, kFdivp, kFdivr,
  kFdivrp, kFiadd, kFimul, kFisub, kFisubr, kFidiv, kFidivr,
  kFsqrt, kFscale, kFprem, kFrndint, kFxtract, kFabs, kFchs,
  // compares
  kFcom, kFcomp, kFcompp, kFicom, kFicomp, kFtst, kFxam,
  // transcendental
  kFptan, kFpatan, kF2xm1, kFyl2x, kFyl2xp1,
  // constants
  kFldz, kFld1, kFldpi, kFldl2t, kFldl2e, kFldlg2, kFldln2,
  // control
  kFinit, kFeni, kFdisi, kFldcw, kFstcw, kFstsw, kFclex, kFstenv, kFldenv, kFsave,
  kFrstor, kFincstp, kFdecstp, kFfree, kFnop,
};

// The operand as the assembler writes it, with the memory operand's format and size.
enum class FpuOperand : std::uint8_t {
  kNone,
  kSti,          // st(i), i from the rm field
  kStSti,        // st, st(i): the result goes to st
  kStiSt,        // st(i), st: the result goes to st(i)
  kInt16, kInt32, kInt64,       // two's complement integers in memory
  kReal32, kReal64, kReal80,    // short, long and temporary reals in memory
  kBcd80,        // 18 packed decimal digits and a sign byte
  kWord,         // the control or status word
  kEnvironment,  // 14 bytes: control, status and tag words, instruction and operand pointers
  kState,        // 94 bytes: the environment, then the eight registers from st(0)
};

inline constexpr std::int8_t kAnyRm = -1;  // rm names st(i), or the memory operand

struct CoprocessorRow {
  std::uint8_t escape;  // D8h-DFh
  bool memory;          // ModRM mod 0-2; otherwise mod 3
  std::uint8_t reg;     // ModRM reg field
  std::int8_t rm;       // rm field that selects the operation, or kAnyRm
  std::string_view mnemonic;
  Fpu operation;
  FpuOperand operand;
  // For the control instructions that do not wait for the 8087 (the FN forms): the
  // mnemonic of the form that does, which an assembler writes as WAIT and this one.
  // Empty for every other row; an assembler precedes those with WAIT.
  std::string_view waiting = {};
};

namespace coprocessor_rows {
using enum Fpu;
using enum FpuOperand;

// clang-format off
inline constexpr std::array<CoprocessorRow, 111> kCoprocessor = {{
  // D8h: arithmetic and compares on a short real, or st with st(i)
  {0xD8, true, 0, kAnyRm, "fadd", kFadd, kReal32}, {0xD8, true, 1, kAnyRm, "fmul", kFmul, kReal32},
  {0xD8, true, 2, kAnyRm, "fcom", kFcom, kReal32}, {0xD8, true, 3, kAnyRm, "fcomp", kFcomp, kReal32},
  {0xD8, true, 4, kAnyRm, "fsub", kFsub, kReal32}, {0xD8, true, 5, kAnyRm, "fsubr", kFsubr, kReal32},
  {0xD8, true, 6, kAnyRm, "fdiv", kFdiv, kReal32}, {0xD8, true, 7, kAnyRm, "fdivr", kFdivr, kReal32},
  {0xD8, false, 0, kAnyRm, "fadd", kFadd, kStSti}, {0xD8, false, 1, kAnyRm, "fmul", kFmul, kStSti},
  {0xD8, false, 2, kAnyRm, "fcom", kFcom, kSti}, {0xD8, false, 3, kAnyRm, "fcomp", kFcomp, kSti},
  {0xD8, false, 4, kAnyRm, "fsub", kFsub, kStSti}, {0xD8, false, 5, kAnyRm, "fsubr", kFsubr, kStSti},
  {0xD8, false, 6, kAnyRm, "fdiv", kFdiv, kStSti}, {0xD8, false, 7, kAnyRm, "fdivr", kFdivr, kStSti},
  // D9h: short real transfers, environment and control word; register operations
  {0xD9, true, 0, kAnyRm, "fld", kFld, kReal32}, {0xD9, true, 2, kAnyRm, "fst", kFst, kReal32},
  {0xD9, true, 3, kAnyRm, "fstp", kFstp, kReal32},
  {0xD9, true, 4, kAnyRm, "fldenv", kFldenv, kEnvironment},
  {0xD9, true, 5, kAnyRm, "fldcw", kFldcw, kWord},
  {0xD9, true, 6, kAnyRm, "fnstenv", kFstenv, kEnvironment, "fstenv"},
  {0xD9, true, 7, kAnyRm, "fnstcw", kFstcw, kWord, "fstcw"},
  {0xD9, false, 0, kAnyRm, "fld", kFld, kSti}, {0xD9, false, 1, kAnyRm, "fxch", kFxch, kSti},
  {0xD9, false, 2, 0, "fnop", kFnop, kNone},
  {0xD9, false, 4, 0, "fchs", kFchs, kNone}, {0xD9, false, 4, 1, "fabs", kFabs, kNone},
  {0xD9, false, 4, 4, "ftst", kFtst, kNone}, {0xD9, false, 4, 5, "fxam", kFxam, kNone},
  {0xD9, false, 5, 0, "fld1", kFld1, kNone}, {0xD9, false, 5, 1, "fldl2t", kFldl2t, kNone},
  {0xD9, false, 5, 2, "fldl2e", kFldl2e, kNone}, {0xD9, false, 5, 3, "fldpi", kFldpi, kNone},
  {0xD9, false, 5, 4, "fldlg2", kFldlg2, kNone}, {0xD9, false, 5, 5, "fldln2", kFldln2, kNone},
  {0xD9, false, 5, 6, "fldz", kFldz, kNone},
  {0xD9, false, 6, 0, "f2xm1", kF2xm1, kNone}, {0xD9, false, 6, 1, "fyl2x", kFyl2x, kNone},
  {0xD9, false, 6, 2, "fptan", kFptan, kNone}, {0xD9, false, 6, 3, "fpatan", kFpatan, kNone},
  {0xD9, false, 6, 4, "fxtract", kFxtract, kNone},
  {0xD9, false, 6, 6, "fdecstp", kFdecstp, kNone}, {0xD9, false, 6, 7, "fincstp", kFincstp, kNone},
  {0xD9, false, 7, 0, "fprem", kFprem, kNone}, {0xD9, false, 7, 1, "fyl2xp1", kFyl2xp1, kNone},
  {0xD9, false, 7, 2, "fsqrt", kFsqrt, kNone}, {0xD9, false, 7, 4, "frndint", kFrndint, kNone},
  {0xD9, false, 7, 5, "fscale", kFscale, kNone},
  // DAh: arithmetic and compares on a short integer
  {0xDA, true, 0, kAnyRm, "fiadd", kFiadd, kInt32}, {0xDA, true, 1, kAnyRm, "fimul", kFimul, kInt32},
  {0xDA, true, 2, kAnyRm, "ficom", kFicom, kInt32}, {0xDA, true, 3, kAnyRm, "ficomp", kFicomp, kInt32},
  {0xDA, true, 4, kAnyRm, "fisub", kFisub, kInt32}, {0xDA, true, 5, kAnyRm, "fisubr", kFisubr, kInt32},
  {0xDA, true, 6, kAnyRm, "fidiv", kFidiv, kInt32}, {0xDA, true, 7, kAnyRm, "fidivr", kFidivr, kInt32},
  // DBh: short integer and temporary real transfers; processor control
  {0xDB, true, 0, kAnyRm, "fild", kFild, kInt32}, {0xDB, true, 2, kAnyRm, "fist", kFist, kInt32},
  {0xDB, true, 3, kAnyRm, "fistp", kFistp, kInt32},
  {0xDB, true, 5, kAnyRm, "fld", kFld, kReal80}, {0xDB, true, 7, kAnyRm, "fstp", kFstp, kReal80},
  {0xDB, false, 4, 0, "fneni", kFeni, kNone, "feni"}, {0xDB, false, 4, 1, "fndisi", kFdisi, kNone, "fdisi"},
  {0xDB, false, 4, 2, "fnclex", kFclex, kNone, "fclex"}, {0xDB, false, 4, 3, "fninit", kFinit, kNone, "finit"},
  // DCh: arithmetic and compares on a long real, or st(i) with st
  {0xDC, true, 0, kAnyRm, "fadd", kFadd, kReal64}, {0xDC, true, 1, kAnyRm, "fmul", kFmul, kReal64},
  {0xDC, true, 2, kAnyRm, "fcom", kFcom, kReal64}, {0xDC, true, 3, kAnyRm, "fcomp", kFcomp, kReal64},
  {0xDC, true, 4, kAnyRm, "fsub", kFsub, kReal64}, {0xDC, true, 5, kAnyRm, "fsubr", kFsubr, kReal64},
  {0xDC, true, 6, kAnyRm, "fdiv", kFdiv, kReal64}, {0xDC, true, 7, kAnyRm, "fdivr", kFdivr, kReal64},
  // With st(i) as the destination, reg 4-7 are the reversed operations: reg 4 computes
  // st(i) = st - st(i), which reads as "fsubr st(i), st".
  {0xDC, false, 0, kAnyRm, "fadd", kFadd, kStiSt}, {0xDC, false, 1, kAnyRm, "fmul", kFmul, kStiSt},
  {0xDC, false, 4, kAnyRm, "fsubr", kFsubr, kStiSt}, {0xDC, false, 5, kAnyRm, "fsub", kFsub, kStiSt},
  {0xDC, false, 6, kAnyRm, "fdivr", kFdivr, kStiSt}, {0xDC, false, 7, kAnyRm, "fdiv", kFdiv, kStiSt},
  // DDh: long real transfers, state and status word; register stores and FFREE
  {0xDD, true, 0, kAnyRm, "fld", kFld, kReal64}, {0xDD, true, 2, kAnyRm, "fst", kFst, kReal64},
  {0xDD, true, 3, kAnyRm, "fstp", kFstp, kReal64},
  {0xDD, true, 4, kAnyRm, "frstor", kFrstor, kState},
  {0xDD, true, 6, kAnyRm, "fnsave", kFsave, kState, "fsave"},
  {0xDD, true, 7, kAnyRm, "fnstsw", kFstsw, kWord, "fstsw"},
  {0xDD, false, 0, kAnyRm, "ffree", kFfree, kSti},
  {0xDD, false, 2, kAnyRm, "fst", kFst, kSti}, {0xDD, false, 3, kAnyRm, "fstp", kFstp, kSti},
  // DEh: arithmetic and compares on a word integer; the popping register forms
  {0xDE, true, 0, kAnyRm, "fiadd", kFiadd, kInt16}, {0xDE, true, 1, kAnyRm, "fimul", kFimul, kInt16},
  {0xDE, true, 2, kAnyRm, "ficom", kFicom, kInt16}, {0xDE, true, 3, kAnyRm, "ficomp", kFicomp, kInt16},
  {0xDE, true, 4, kAnyRm, "fisub", kFisub, kInt16}, {0xDE, true, 5, kAnyRm, "fisubr", kFisubr, kInt16},
  {0xDE, true, 6, kAnyRm, "fidiv", kFidiv, kInt16}, {0xDE, true, 7, kAnyRm, "fidivr", kFidivr, kInt16},
  {0xDE, false, 0, kAnyRm, "faddp", kFaddp, kStiSt}, {0xDE, false, 1, kAnyRm, "fmulp", kFmulp, kStiSt},
  {0xDE, false, 3, 1, "fcompp", kFcompp, kNone},
  {0xDE, false, 4, kAnyRm, "fsubrp", kFsubrp, kStiSt}, {0xDE, false, 5, kAnyRm, "fsubp", kFsubp, kStiSt},
  {0xDE, false, 6, kAnyRm, "fdivrp", kFdivrp, kStiSt}, {0xDE, false, 7, kAnyRm, "fdivp", kFdivp, kStiSt},
  // DFh: word and long integer, packed decimal transfers
  {0xDF, true, 0, kAnyRm, "fild", kFild, kInt16}, {0xDF, true, 2, kAnyRm, "fist", kFist, kInt16},
  {0xDF, true, 3, kAnyRm, "fistp", kFistp, kInt16},
  {0xDF, true, 4, kAnyRm, "fbld", kFbld, kBcd80}, {0xDF, true, 5, kAnyRm, "fild", kFild, kInt64},
  {0xDF, true, 6, kAnyRm, "fbstp", kFbstp, kBcd80}, {0xDF, true, 7, kAnyRm, "fistp", kFistp, kInt64},
}};
// clang-format on
}  // namespace coprocessor_rows

using coprocessor_rows::kCoprocessor;

// Whether `row` is the one for ModRM byte `modrm` under its escape opcode.
constexpr bool selects(const CoprocessorRow& row, unsigned modrm) {
  const bool memory = (modrm >> 6) != 3;
  const bool rm = row.rm == kAnyRm || static_cast<unsigned>(row.rm) == (modrm & 7);
  return memory == row.memory && ((modrm >> 3) & 7) == row.reg && rm;
}

// The index in kCoprocessor of the row for each escape opcode (by its low three bits)
// and ModRM byte; -1 where the encoding is no 8087 instruction.
inline constexpr auto kCoprocessorRowOf = [] {
  std::array<std::array<std::int16_t, 256>, 8> index{};
  for (auto& by_modrm : index) by_modrm.fill(-1);
  for (std::size_t n = 0; n < kCoprocessor.size(); ++n) {
    for (unsigned modrm = 0; modrm < 256; ++modrm) {
      if (selects(kCoprocessor[n], modrm)) index[kCoprocessor[n].escape & 7][modrm] = static_cast<std::int16_t>(n);
    }
  }
  return index;
}();

// Each encoding has at most one row, and every row is an escape.
consteval bool rows_are_distinct() {
  for (std::size_t n = 0; n < kCoprocessor.size(); ++n) {
    if (kCoprocessor[n].escape < 0xD8 || kCoprocessor[n].mnemonic.empty()) return false;
    for (std::size_t m = n + 1; m < kCoprocessor.size(); ++m) {
      if (kCoprocessor[m].escape != kCoprocessor[n].escape) continue;
      for (unsigned modrm = 0; modrm < 256; ++modrm) {
        if (selects(kCoprocessor[n], modrm) && selects(kCoprocessor[m], modrm)) return false;
      }
    }
  }
  return true;
}
static_assert(rows_are_distinct(), "two 8087 rows claim one encoding, or a row is missing");

}  // namespace isa
