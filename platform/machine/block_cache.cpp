// Finding blocks, and decoding one: instruction lengths, operands, and where a block
// has to end.
#include "block_cache.h"

#include <cstring>

#include "cpu.h"
#include "decode_table.h"

namespace machine {
namespace {

using U8 = std::uint8_t;
using U16 = std::uint16_t;

// The longest instruction a block takes: four prefixes, opcode, ModRM, displacement and
// a four-byte immediate. One with more prefixes is left to the interpreter.
constexpr unsigned kMaxPrefixes = 4;
constexpr unsigned kLongestInstruction = kMaxPrefixes + 8;

constexpr U8 kNoOverride = 0xFF;
constexpr U8 kSs = 2, kDs = 3;

// What a block does with an instruction.
enum class Place : U8 {
  kInside,   // runs in the block, which goes on after it
  kLast,     // runs in the block, which ends after it
  kOutside,  // the interpreter's: the block ends before it
};

// Immediate bytes after the opcode, ModRM and displacement.
unsigned immediate_size(U8 opcode, unsigned reg) {
  if (opcode < 0x40) {
    if ((opcode & 7) == 4) return 1;
    if ((opcode & 7) == 5) return 2;
    return 0;
  }
  if (opcode >= 0x60 && opcode <= 0x7F) return 1;
  if (opcode >= 0xB0 && opcode <= 0xB7) return 1;
  if (opcode >= 0xB8 && opcode <= 0xBF) return 2;
  if (opcode >= 0xE0 && opcode <= 0xE7) return 1;
  switch (opcode) {
    case 0x80:
    case 0x82:
    case 0x83:
    case 0xA8:
    case 0xC6:
    case 0xCD:
    case 0xD4:
    case 0xD5:
    case 0xEB:
      return 1;
    case 0x81:
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3:
    case 0xA9:
    case 0xC0:
    case 0xC2:
    case 0xC7:
    case 0xC8:
    case 0xCA:
    case 0xE8:
    case 0xE9:
      return 2;
    case 0x9A:
    case 0xEA:
      return 4;
    case 0xF6:
      return reg < 2 ? 1 : 0;
    case 0xF7:
      return reg < 2 ? 2 : 0;
    default:
      return 0;
  }
}

bool is_string(U8 opcode) {
  return opcode >= 0xA4 && opcode <= 0xAF && opcode != 0xA8 && opcode != 0xA9;
}

// `rel8` is the displacement of a short branch, where there is one.
Place place_of(U8 opcode, unsigned reg, U8 repeat, std::int8_t rel8) {
  if (opcode >= 0x60 && opcode <= 0x7F) return rel8 < 0 ? Place::kLast : Place::kInside;
  if (opcode >= 0xE0 && opcode <= 0xE3) return rel8 < 0 ? Place::kLast : Place::kInside;
  if (opcode >= 0xD8 && opcode <= 0xDF) return Place::kOutside;  // the coprocessor
  if (repeat != 0 && is_string(opcode)) return Place::kOutside;  // counts per element
  switch (opcode) {
    // POP CS, the flags word loads, interrupts, halt, ports, AAM's divide error
    case 0x0F:
    case 0x9D:
    case 0xCC:
    case 0xCD:
    case 0xCE:
    case 0xCF:
    case 0xD4:
    case 0xF4:
    case 0xE4:
    case 0xE5:
    case 0xE6:
    case 0xE7:
    case 0xEC:
    case 0xED:
    case 0xEE:
    case 0xEF:
      return Place::kOutside;
    case 0xF6:
    case 0xF7:
      return reg >= 6 ? Place::kOutside : Place::kInside;  // DIV, IDIV
    // MOV CS goes on at IP in the new code segment; other segment register loads stay
    // inside (the runner keeps their hold-off of interrupts exact)
    case 0x8E:
      return (reg & 3) == 1 ? Place::kLast : Place::kInside;
    // transfers
    case 0x9A:
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC8:
    case 0xC9:
    case 0xCA:
    case 0xCB:
    case 0xE8:
    case 0xE9:
    case 0xEA:
    case 0xEB:
      return Place::kLast;
    case 0xFE:
    case 0xFF:
      return reg >= 2 && reg <= 5 ? Place::kLast : Place::kInside;
    default:
      return Place::kInside;
  }
}

// Conservative: true unless the instruction is known to leave memory alone.
bool writes_memory(U8 opcode, bool memory_operand, unsigned reg) {
  switch (opcode) {
    case 0x06:
    case 0x0E:
    case 0x16:
    case 0x1E:
    case 0x9C:
    case 0xE8:
    case 0x9A:  // pushes
    case 0xA2:
    case 0xA3:
    case 0xA4:
    case 0xA5:
    case 0xAA:
    case 0xAB:
      return true;
    case 0xFE:
    case 0xFF:
      if (reg == 2 || reg == 3 || reg >= 6) return true;  // CALL and PUSH push
      break;
    default:
      break;
  }
  if (opcode >= 0x50 && opcode <= 0x57) return true;
  if (!memory_operand) return false;
  if (opcode < 0x40) return (opcode & 2) == 0 && (opcode & 0xF8) != 0x38;  // to r/m, not CMP
  switch (opcode) {
    case 0x84:
    case 0x85:
    case 0x8A:
    case 0x8B:
    case 0x8D:
    case 0x8E:
    case 0xC4:
    case 0xC5:
      return false;
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
      return reg != 7;  // CMP only reads
    case 0xF6:
    case 0xF7:
      return reg == 2 || reg == 3;  // NOT, NEG
    case 0xFE:
    case 0xFF:
      return reg < 2;  // INC, DEC
    default:
      return true;
  }
}

constexpr std::uint16_t kZeroWord = 0;

constexpr U16 kStatusFlags = flag::kCarry | flag::kParity | flag::kAuxiliary | flag::kZero |
                             flag::kSign | flag::kOverflow;

// The status flags an instruction of a block reads and those it always writes; unknown
// ones count as reading all and writing none.
struct FlagUse {
  U16 reads, writes;
};
FlagUse flag_use(const BlockOp& op) {
  const U8 opcode = op.opcode;
  if (flags_optional(opcode)) {
    const bool with_carry = (opcode >= 0x10 && opcode <= 0x1D) || (opcode >= 0x80 && opcode <= 0x83);
    const bool inc_dec = opcode >= 0x40 && opcode <= 0x4F;
    return {with_carry ? flag::kCarry : U16{0},
            inc_dec ? static_cast<U16>(kStatusFlags & ~flag::kCarry) : kStatusFlags};
  }
  if (opcode == 0xD0 || opcode == 0xD1) {  // shifts and rotates by one
    const unsigned reg = op.modrm_fields[2];
    if (reg >= 4) return {0, kStatusFlags};
    return {reg >= 2 ? flag::kCarry : U16{0}, static_cast<U16>(flag::kCarry | flag::kOverflow)};
  }
  // Moves, exchanges, LEA, stack work, CBW, CWD, XLAT, WAIT: no flags at all.
  const bool neutral = (opcode >= 0x50 && opcode <= 0x5F) || (opcode >= 0x86 && opcode <= 0x8D) ||
                       (opcode >= 0x90 && opcode <= 0x99) || opcode == 0x9B ||
                       (opcode >= 0xA0 && opcode <= 0xA3) || (opcode >= 0xB0 && opcode <= 0xBF) ||
                       opcode == 0xC6 || opcode == 0xC7 || opcode == 0xD7;
  return {neutral ? U16{0} : kStatusFlags, 0};
}

// Marks kFlagsUnread, from the block's end backwards (see flags_optional).
void mark_unread_flags(Block& block) {
  U16 live = kStatusFlags;
  for (unsigned i = block.count; i-- > 0;) {
    BlockOp& op = block.ops[i];
    if (may_branch(op.opcode) || (op.traits & (BlockOp::kWritesMemory | BlockOp::kEndsBlock))) {
      live = kStatusFlags;
    }
    const FlagUse use = flag_use(op);
    if (flags_optional(op.opcode) && (live & use.writes) == 0) op.traits |= BlockOp::kFlagsUnread;
    live = static_cast<U16>((live & ~use.writes) | use.reads);
  }
}

// The registers by ModRM number: AX CX DX BX SP BP SI DI, and AL CL DL BL AH CH DH BH.
void* word_register(Registers& r, unsigned n) {
  U16* const registers[8] = {&r.ax, &r.cx, &r.dx, &r.bx, &r.sp, &r.bp, &r.si, &r.di};
  return registers[n & 7];
}
void* byte_register(Registers& r, unsigned n) {
  return reinterpret_cast<U8*>(word_register(r, n & 3)) + (n >> 2 & 1);
}
void* operand_register(Registers& r, unsigned n, bool wide) {
  return wide ? word_register(r, n) : byte_register(r, n);
}

// Picks the operand form of a decoded instruction and resolves its operands; `code` is
// the block's bytes. The transfers have a form even where they end the block, the
// others only where the block goes on after them.
void resolve_form(BlockOp& op, const U8* code, Registers& r) {
  op.form = OperandForm::kGeneral;
  const U8 opcode = op.opcode;
  const U8* const immediate = code + op.operands;
  const auto word_at = [](const U8* bytes) { return static_cast<U16>(bytes[0] | bytes[1] << 8); };
  const bool register_form = (op.traits & BlockOp::kHasModrm) && !(op.traits & BlockOp::kMemory);
  const unsigned reg = op.modrm_fields[2], rm = op.modrm_fields[3];
  const U16 next_ip = op.next_ip;
  switch (opcode) {
    case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x76: case 0x77:
    case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F:
    case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: case 0x66: case 0x67:
    case 0x68: case 0x69: case 0x6A: case 0x6B: case 0x6C: case 0x6D: case 0x6E: case 0x6F:
      op.form = OperandForm::kBranch;
      op.immediate = static_cast<U16>(next_ip + static_cast<std::int8_t>(immediate[0]));
      return;
    case 0xE2:
      op.form = OperandForm::kLoop;
      op.immediate = static_cast<U16>(next_ip + static_cast<std::int8_t>(immediate[0]));
      return;
    case 0xEB:
      op.form = OperandForm::kJump;
      op.immediate = static_cast<U16>(next_ip + static_cast<std::int8_t>(immediate[0]));
      return;
    case 0xE9:
      op.form = OperandForm::kJump;
      op.immediate = static_cast<U16>(next_ip + word_at(immediate));
      return;
    case 0xE8:
      op.form = OperandForm::kCall;
      op.immediate = static_cast<U16>(next_ip + word_at(immediate));
      return;
    case 0xC1: case 0xC3:
      op.form = OperandForm::kReturn;
      return;
    case 0x9A:
      op.form = OperandForm::kCallFar;
      op.immediate = word_at(immediate);
      op.far_segment = word_at(immediate + 2);
      return;
    case 0xC8: case 0xC9: case 0xCA: case 0xCB:
      op.form = OperandForm::kReturnFar;
      op.immediate = (opcode & 1) ? U16{0} : word_at(immediate);
      return;
    default:
      break;
  }
  if (op.traits & BlockOp::kEndsBlock) return;
  U16* const segment_registers[4] = {&r.es, &r.cs, &r.ss, &r.ds};
  op.wide = opcode & 1;
  if (opcode < 0x40 && (opcode & 7) < 6) {
    op.operation = static_cast<U8>(opcode >> 3);
    if ((opcode & 7) >= 4) {  // the accumulator with an immediate
      op.form = OperandForm::kAluImmediate;
      op.destination = word_register(r, 0);
      op.immediate = op.wide ? word_at(immediate) : immediate[0];
    } else if (register_form) {
      const bool to_register = (opcode & 2) != 0;
      op.form = OperandForm::kAluRegister;
      op.destination = operand_register(r, to_register ? reg : rm, op.wide);
      op.source = operand_register(r, to_register ? rm : reg, op.wide);
    } else if (opcode & 2) {
      op.form = OperandForm::kAluFromMemory;
      op.destination = operand_register(r, reg, op.wide);
    }
    return;
  }
  switch (opcode) {
    case 0x80: case 0x81: case 0x82: case 0x83:
      if (!register_form) return;
      op.form = OperandForm::kAluImmediate;
      op.operation = static_cast<U8>(reg);
      op.wide = opcode == 0x81 || opcode == 0x83;
      op.destination = operand_register(r, rm, op.wide);
      op.immediate = opcode == 0x81   ? word_at(immediate)
                     : opcode == 0x83 ? static_cast<U16>(static_cast<std::int8_t>(immediate[0]))
                                      : immediate[0];
      return;
    case 0x88: case 0x89: case 0x8A: case 0x8B: {
      const bool to_register = (opcode & 2) != 0;
      if (register_form) {
        op.form = OperandForm::kMoveRegister;
        op.destination = operand_register(r, to_register ? reg : rm, op.wide);
        op.source = operand_register(r, to_register ? rm : reg, op.wide);
      } else {
        op.form = to_register ? OperandForm::kLoad : OperandForm::kStore;
        op.destination = operand_register(r, reg, op.wide);
      }
      return;
    }
    case 0xC6: case 0xC7:
      op.form = register_form ? OperandForm::kMoveImmediate : OperandForm::kStoreImmediate;
      if (register_form) op.destination = operand_register(r, rm, op.wide);
      op.immediate = op.wide ? word_at(immediate) : immediate[0];
      return;
    case 0x8C:  // a segment register into a register or memory
      op.wide = 1;
      if (register_form) {
        op.form = OperandForm::kMoveRegister;
        op.destination = word_register(r, rm);
        op.source = segment_registers[reg & 3];
      } else {
        op.form = OperandForm::kStore;
        op.destination = segment_registers[reg & 3];
      }
      return;
    case 0x8E:  // CS ends the block: not here
      op.form = register_form ? OperandForm::kSegmentFromRegister : OperandForm::kSegmentFromMemory;
      op.destination = segment_registers[reg & 3];
      if (register_form) op.source = word_register(r, rm);
      return;
    case 0x8F:
      if (!register_form) op.form = OperandForm::kPopMemory;
      return;
    case 0xFF:
      if (reg == 6 && !register_form) op.form = OperandForm::kPushMemory;
      return;
    case 0xC4: case 0xC5:
      if (register_form) return;  // the last memory operand: the general entry
      op.form = OperandForm::kLoadFarPointer;
      op.destination = word_register(r, reg);
      op.source = segment_registers[opcode == 0xC4 ? 0 : 3];
      return;
    case 0xF6: case 0xF7:
      if (reg != 4 && reg != 5) return;
      op.form = OperandForm::kMultiply;
      op.operation = static_cast<U8>(reg - 4);
      if (register_form) op.source = operand_register(r, rm, op.wide);
      return;
    case 0xAC: case 0xAD:
      if (op.repeat != 0) return;  // the interpreter's, and not in a block
      op.form = OperandForm::kLoadString;
      op.destination = word_register(r, 0);
      op.segment_register = segment_registers[op.override_segment == kNoOverride
                                                  ? kDs
                                                  : op.override_segment];
      return;
    case 0xA0: case 0xA1: case 0xA2: case 0xA3:
      op.form = opcode < 0xA2 ? OperandForm::kLoadDirect : OperandForm::kStoreDirect;
      op.destination = word_register(r, 0);
      op.immediate = word_at(immediate);
      op.segment_register = segment_registers[op.override_segment == kNoOverride
                                                  ? kDs
                                                  : op.override_segment];
      return;
    case 0xD0: case 0xD1:
      if (!register_form) return;
      op.form = OperandForm::kShiftOnce;
      op.operation = static_cast<U8>(reg);
      op.destination = operand_register(r, rm, op.wide);
      return;
    default:
      break;
  }
  if (opcode >= 0xB0 && opcode <= 0xBF) {
    op.form = OperandForm::kMoveImmediate;
    op.wide = opcode >= 0xB8;
    op.destination = operand_register(r, opcode & 7, op.wide);
    op.immediate = op.wide ? word_at(immediate) : immediate[0];
  } else if (opcode >= 0x50 && opcode <= 0x57) {
    op.form = OperandForm::kPush;
    op.source = word_register(r, opcode & 7);
  } else if (opcode >= 0x58 && opcode <= 0x5F) {
    op.form = OperandForm::kPop;
    op.destination = word_register(r, opcode & 7);
  }
}

}  // namespace

void decode_block(Cpu& cpu, U16 ip, std::uint32_t linear, Block& block) {
  block.linear = linear;
  block.count = 0;
  block.size = 0;
  block.bound = false;
  // Every byte a block may look at lies in one piece: no wrap at the end of the segment
  // or of memory. Blocks are not made where one could.
  constexpr unsigned kReach = Block::kMaxBytes + kLongestInstruction;
  if (ip > 0x10000 - kReach || linear > kMemorySize - kReach) return;
  const U8* const code = &cpu.memory[linear];
  Registers& r = cpu.regs;
  const U16* const kBase[8] = {&r.bx, &r.bx, &r.bp, &r.bp, &r.si, &r.di, &r.bp, &r.bx};
  const U16* const kIndex[8] = {&r.si,      &r.di,      &r.si,      &r.di,
                                &kZeroWord, &kZeroWord, &kZeroWord, &kZeroWord};
  unsigned offset = 0;
  while (block.count < Block::kMaxOps) {
    if (block.count > 0 && cpu.is_trap(linear + offset)) break;
    BlockOp op{};
    op.start = static_cast<U8>(offset);
    op.ip = static_cast<U16>(ip + offset);
    op.override_segment = kNoOverride;
    unsigned at = offset;
    unsigned prefixes = 0;
    U8 opcode = code[at++];
    for (; prefixes <= kMaxPrefixes; ++prefixes) {
      if ((opcode & 0xE7) == 0x26) {
        op.override_segment = (opcode >> 3) & 3;
      } else if (opcode >= 0xF2 && opcode <= 0xF3) {
        op.repeat = opcode;
      } else if (opcode != 0xF0 && opcode != 0xF1) {
        break;
      }
      opcode = code[at++];
    }
    if (prefixes > kMaxPrefixes) {
      if (block.count == 0) block.size = static_cast<U16>(at);
      break;
    }
    op.opcode = opcode;
    unsigned reg = 0;
    bool memory_operand = false;
    if (decode::kHasModrm[opcode]) {
      op.traits |= BlockOp::kHasModrm;
      const U8 modrm = code[at++];
      op.modrm = modrm;
      op.modrm_fields[0] = modrm;
      op.modrm_fields[1] = modrm >> 6;
      op.modrm_fields[2] = (modrm >> 3) & 7;
      op.modrm_fields[3] = modrm & 7;
      const unsigned mod = modrm >> 6, rm = modrm & 7;
      reg = (modrm >> 3) & 7;
      if (mod != 3) {
        memory_operand = true;
        op.traits |= BlockOp::kMemory;
        op.base = kBase[rm];
        op.index = kIndex[rm];
        U8 segment = (rm == 2 || rm == 3 || rm == 6) ? kSs : kDs;
        if (mod == 0 && rm == 6) {
          op.base = &kZeroWord;
          segment = kDs;
          std::memcpy(&op.displacement, &code[at], 2);
          at += 2;
        } else if (mod == 1) {
          op.displacement = static_cast<U16>(static_cast<std::int8_t>(code[at++]));
        } else if (mod == 2) {
          std::memcpy(&op.displacement, &code[at], 2);
          at += 2;
        }
        op.segment = op.override_segment == kNoOverride ? segment : op.override_segment;
        const U16* const kSegmentRegisters[4] = {&r.es, &r.cs, &r.ss, &r.ds};
        op.segment_register = kSegmentRegisters[op.segment];
      }
    }
    op.operands = static_cast<U8>(at);
    const unsigned immediate = immediate_size(opcode, reg);
    const auto rel8 = static_cast<std::int8_t>(code[at]);
    at += immediate;
    if (at > Block::kMaxBytes) break;
    const Place place = place_of(opcode, reg, op.repeat, rel8);
    if (place == Place::kOutside) {
      // Kept for the comparison on entry, so that new code here is seen.
      if (block.count == 0) block.size = static_cast<U16>(at);
      break;
    }
    if (writes_memory(opcode, memory_operand, reg)) op.traits |= BlockOp::kWritesMemory;
    op.next_ip = static_cast<U16>(ip + at);
    block.ops[block.count++] = op;
    offset = at;
    block.size = static_cast<U16>(offset);
    if (place == Place::kLast) break;
  }
  if (block.count != 0) block.ops[block.count - 1].traits |= BlockOp::kEndsBlock;
  mark_unread_flags(block);
  const bool trap_at_start = cpu.is_trap(linear);
  for (unsigned i = 0; i < block.count; ++i) {
    BlockOp& op = block.ops[i];
    op.position = static_cast<U8>(i + 1);
    resolve_form(op, code, r);
    const bool transfer = op.form == OperandForm::kBranch || op.form == OperandForm::kLoop ||
                          op.form == OperandForm::kJump;
    if (transfer && op.immediate == ip && !trap_at_start) op.traits |= BlockOp::kLoopsToStart;
  }
  std::memcpy(block.bytes, code, block.size);
}

BlockCache::BlockCache() = default;
BlockCache::~BlockCache() = default;

Block& BlockCache::decode(Cpu& cpu, CodePages& pages, unsigned slot, std::uint64_t tag,
                          U16 ip, std::uint32_t linear) {
  if (!blocks_) {
    blocks_.reset(new Block[kEntries]);
    tags_ = std::make_unique<std::uint64_t[]>(kEntries);
  }
  Block& block = blocks_[slot];
  ++pages.link_epoch;  // links into this slot's old block
  decode_block(cpu, ip, linear, block);
  pages.mark(linear, block.size);
  block.versions = pages.versions_at(linear);
  tags_[slot] = tag;
  return block;
}

}  // namespace machine
