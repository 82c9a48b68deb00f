// Decoded blocks: a straight run of instructions decoded once into records that the
// CPU's block runner executes one after another, with no decoding, budget, event or
// trap check between them. Internal to the machine library.
//
// A block starts at CS:IP and ends after an unconditional transfer, a backward branch
// or a load of CS, before an instruction the interpreter keeps (one that
// can raise an interrupt, load the flags word, halt, reach a port or the coprocessor,
// or a repeated string instruction), before a native trap address, or at a size limit.
// A forward conditional branch stays inside: taken, it leaves the block there.
//
// Exactness: a block keeps a copy of its bytes and is used only while memory still
// holds them, and only while the trap set is the one it was decoded under. Every write
// to memory, by the CPU or anyone else, goes through one door that counts writes into
// the pages holding blocks (CodePages): a block whose pages have seen no write since
// it was last checked runs at once, and one whose pages have compares its bytes first.
// While it runs, the CPU watches its bytes: an instruction of the block that stores
// into them ends the block.
//
// Speed: each instruction is decoded into a record whose operands are resolved where
// its operand form allows (OperandForm), and each exit of a block remembers the block
// it went on to (BlockOp::link), which the runner enters again without a lookup while
// nothing that could change it has happened (CodePages::link_epoch).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace machine {

class Cpu;

// The door every write to memory goes through: memory in pages of 64 bytes, a mark on
// each page that holds a decoded block, a bit for each byte of a decoded block (the
// test every store of the CPU makes), and for each page the writes into those bytes
// since it was marked: a write to data next to code leaves the versions alone. Versions only
// grow, so the sum over a block's three pages changes exactly when one of them was
// written.
struct CodePages {
  static constexpr unsigned kPageBits = 6;
  static constexpr unsigned kPages = (1u << 20) >> kPageBits;

  // The bytes [address, address + count) were written (no wrap at the end of memory).
  // True when any of them lies in a marked page.
  bool note_writes(std::uint32_t address, std::uint32_t count) {
    bool hit = false;
    if (count == 0) return hit;
    const std::uint32_t end = address + count;
    for (std::uint32_t page = address >> kPageBits, last = (end - 1) >> kPageBits; page <= last;
         ++page) {
      if (!marked[page]) continue;
      const std::uint32_t from = std::max(address, page << kPageBits);
      const std::uint32_t to = std::min(end, (page + 1) << kPageBits);
      if (holds_code(from, to)) {
        ++version[page];
        ++link_epoch;
        hit = true;
      }
    }
    return hit;
  }
  // True when the byte at `address`, or the word there (kBytes 2), belongs to a decoded
  // block.
  template <unsigned kBytes>
  [[gnu::always_inline]] bool is_code(std::uint32_t address) const {
    std::uint16_t bits;
    std::memcpy(&bits, &code_bytes[address >> 3], 2);
    return ((bits >> (address & 7)) & ((1u << kBytes) - 1)) != 0;
  }
  // True when a byte of [from, to) belongs to a decoded block: eight at a time where the
  // range covers a whole byte of the map.
  bool holds_code(std::uint32_t from, std::uint32_t to) const {
    for (std::uint32_t byte = from; byte < to;) {
      if ((byte & 7) == 0 && to - byte >= 8) {
        if (code_bytes[byte >> 3] != 0) return true;
        byte += 8;
      } else {
        if ((code_bytes[byte >> 3] >> (byte & 7)) & 1) return true;
        ++byte;
      }
    }
    return false;
  }
  // Every page may have been written, through a view of memory that bypasses the door.
  void note_everything() {
    for (unsigned page = 0; page < kPages + 2; ++page) ++version[page];
    ++link_epoch;
  }
  // The versions a block starting at `linear` depends on: its page and the next two (a
  // block is at most two pages long).
  std::uint64_t versions_at(std::uint32_t linear) const {
    const std::uint32_t page = linear >> kPageBits;
    return version[page] + version[page + 1] + version[page + 2];
  }
  void mark(std::uint32_t linear, std::uint32_t size) {
    for (std::uint32_t byte = linear; byte < linear + size; ++byte) {
      marked[byte >> kPageBits] = 1;
      code_bytes[byte >> 3] = static_cast<std::uint8_t>(code_bytes[byte >> 3] | 1u << (byte & 7));
    }
  }

  // Links between blocks (BlockOp::link) hold while this is what it was when they were
  // made: it grows at every write into code, every block decoded and every change of
  // the trap set. A fresh record's link_epoch, 0, is never current.
  std::uint64_t link_epoch = 1;
  std::uint8_t marked[kPages + 2] = {};
  std::uint8_t code_bytes[(1u << 20) / 8 + 1] = {};  // one more for is_code's word
  std::uint64_t version[kPages + 2] = {};
};

// The operand forms that the threaded runner has an entry of their own for, with the
// operands resolved at decode time (BlockOp::destination, source, immediate): no ModRM
// field, register number or register/memory choice is looked at while the block runs.
// Every other instruction, and every one that ends its block (but the transfers), runs
// through its opcode's general entry.
enum class OperandForm : std::uint8_t {
  kGeneral,
  kAluRegister,     // register op= register (00h-3Fh, mod 3)
  kAluImmediate,    // register op= immediate (the accumulator forms, 80h-83h mod 3)
  kAluFromMemory,   // register op= memory (00h-3Fh to the register, mod 0-2)
  kMoveRegister,    // register = register (88h-8Bh, mod 3)
  kMoveImmediate,   // register = immediate (B0h-BFh, C6h/C7h mod 3)
  kLoad,            // register = memory (8Ah, 8Bh)
  kStore,           // memory = register (88h, 89h)
  kStoreImmediate,  // memory = immediate (C6h, C7h)
  kShiftOnce,       // a register shifted or rotated by one (D0h, D1h, mod 3)
  kPush,            // PUSH of a word register (50h-57h)
  kPop,             // POP into a word register (58h-5Fh)
  kBranch,          // Jcc, short (60h-7Fh): immediate is the target
  kLoop,            // LOOP (E2h): immediate is the target
  kJump,            // JMP near or short (E9h, EBh): immediate is the target
  kCall,            // CALL near (E8h): immediate is the target
  kReturn,          // RET near without a release (C3h, C1h)
  kSegmentFromRegister,  // MOV sreg, register (8Eh, mod 3): destination is the sreg
  kSegmentFromMemory,    // MOV sreg, memory (8Eh)
  kLoadDirect,      // the accumulator = memory at an offset (A0h, A1h): immediate
  kStoreDirect,     // memory at an offset = the accumulator (A2h, A3h)
  kPopMemory,       // POP into memory (8Fh)
  kPushMemory,      // PUSH of a memory word (FFh /6)
  kLoadFarPointer,  // LES, LDS from memory: destination the register, source the sreg
  kCallFar,         // CALL far (9Ah): immediate the offset, far_segment the segment
  kReturnFar,       // RET far (C8h-CBh): immediate the bytes released
  kMultiply,        // MUL, IMUL (F6h, F7h /4, /5): operation 1 for IMUL
  kLoadString,      // LODS without a repeat (ACh, ADh)
};

// One decoded instruction.
// Plain data, written whole by the decoder: a cache of them is taken without clearing.
struct BlockOp {
  enum Trait : std::uint8_t {
    kHasModrm = 1,      // a ModRM byte follows the opcode
    kMemory = 2,        // ... and names a memory operand
    kWritesMemory = 4,  // the instruction may write memory
    kEndsBlock = 8,     // the block's last instruction
    kFlagsUnread = 16,  // no later instruction reads the flags this one writes
    kLoopsToStart = 32,  // a transfer to the block's own start, which is no trap address
  };
  const void* handler;                    // the threaded runner's entry for the opcode
  const std::uint16_t* segment_register;  // of the memory operand
  const std::uint16_t* base;              // memory operand: base and index registers, or
  const std::uint16_t* index;             // a word that is always zero
  std::uint16_t ip, next_ip;
  std::uint16_t displacement;
  std::uint8_t opcode, modrm;
  std::uint8_t segment;           // segment register of the memory operand (ES CS SS DS)
  std::uint8_t override_segment;  // 0xFF: none
  std::uint8_t repeat;            // 0, F2h or F3h
  std::uint8_t start;             // where the instruction's bytes are in the block's copy
  std::uint8_t operands;          // where its immediate bytes start
  std::uint8_t traits;
  std::uint8_t position;          // the instructions of the block up to this one, itself included
  std::uint32_t modrm_fields[4];  // the ModRM byte, its mod, reg and rm fields
  // The operand form's resolved operands: the register it writes (or the one a store
  // takes its value from), the register it reads (for LES and LDS, the segment register
  // they load), and its immediate or branch target.
  void* destination;
  void* source;
  // The block an exit here went on to last, at link_cs:link_ip, entered without a
  // lookup while link_epoch is current.
  struct Block* link;
  std::uint64_t link_epoch;
  std::uint16_t link_cs, link_ip;
  std::uint16_t immediate;
  std::uint16_t far_segment;
  OperandForm form;
  std::uint8_t wide;  // 1: word operands
  std::uint8_t operation;  // the ALU operation (alu::Op) or shift (alu::Shift)
};

// Opcodes that may go on elsewhere than to the next instruction.
constexpr bool may_branch(unsigned op) {
  return (op >= 0x60 && op <= 0x7F) || (op >= 0xE0 && op <= 0xE3) || (op >= 0xE8 && op <= 0xEB) ||
         op == 0x9A || (op >= 0xC0 && op <= 0xC3) || (op >= 0xC8 && op <= 0xCB) || op == 0xFE ||
         op == 0xFF;
}

// Flags only where read: the ALU instructions that write all the status flags (INC and
// DEC all but CF) and have a form that computes the result alone. A block marks one
// kFlagsUnread when, before anything reads them, later instructions of the block write
// all the flags it writes; at every point where the block can be left (a branch, a
// store that may end it, its end) all flags count as read.
constexpr bool flags_optional(unsigned op) {
  if (op < 0x40) return (op & 7) < 6;
  return (op >= 0x40 && op <= 0x4F) || (op >= 0x80 && op <= 0x85) || op == 0xA8 || op == 0xA9;
}

struct Block {
  static constexpr unsigned kMaxOps = 32;
  static constexpr unsigned kMaxBytes = 128;
  static_assert(kMaxBytes <= 2 << CodePages::kPageBits, "CodePages::versions_at reads three pages");

  std::uint32_t linear;  // physical address of the first byte
  std::uint16_t count;   // instructions; 0: the one at CS:IP is the interpreter's
  std::uint16_t size;    // bytes covered
  bool bound;            // handlers filled in by the threaded runner
  std::uint64_t versions;  // CodePages::versions_at(linear) when last known to match
  std::uint8_t bytes[kMaxBytes + 8];
  BlockOp ops[kMaxOps];

  // True while memory at the block's address still holds the bytes it was decoded from.
  bool matches(const std::uint8_t* memory) const {
    return std::memcmp(bytes, memory + linear, size) == 0;
  }
};

// A direct-mapped cache of blocks by CS:IP. Memory for it is taken at the first lookup,
// and entries are told valid by a tag, so a new machine clears nothing.
class BlockCache {
 public:
  BlockCache();
  ~BlockCache();

  // The block at cs:ip (`linear` is its physical address), decoded now unless a cached
  // one still matches memory and the trap set.
  Block& find(Cpu& cpu, CodePages& pages, const std::uint8_t* memory, std::uint16_t cs,
              std::uint16_t ip, std::uint32_t linear) {
    const unsigned slot = ((linear * 0x9E3779B1u) >> 22) & (kEntries - 1);
    const std::uint64_t tag = std::uint64_t{generation_} << 32 | std::uint32_t{cs} << 16 | ip;
    if (blocks_ && tags_[slot] == tag) [[likely]] {
      Block& block = blocks_[slot];
      const std::uint64_t versions = pages.versions_at(linear);
      if (block.versions == versions) [[likely]] return block;
      if (block.matches(memory)) {
        block.versions = versions;
        return block;
      }
    }
    return decode(cpu, pages, slot, tag, ip, linear);
  }

  // Every block decoded so far is stale (the trap set changed).
  void invalidate() { ++generation_; }

 private:
  static constexpr unsigned kEntries = 1024;
  Block& decode(Cpu& cpu, CodePages& pages, unsigned slot, std::uint64_t tag,
                std::uint16_t ip, std::uint32_t linear);
  std::unique_ptr<Block[]> blocks_;
  std::unique_ptr<std::uint64_t[]> tags_;
  std::uint32_t generation_ = 1;
};

// Decodes the block at IP `ip` of the code segment, physical address `linear`.
void decode_block(Cpu& cpu, std::uint16_t ip, std::uint32_t linear, Block& block);

}  // namespace machine
