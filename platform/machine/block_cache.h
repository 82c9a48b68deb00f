// Decoded blocks: a straight run of instructions decoded once into records that the
// CPU's block runner executes one after another, with no decoding, budget, event or
// trap check between them. Internal to the machine library.
//
// A block starts at CS:IP and ends after an unconditional transfer, a backward branch
// or a segment register load, before an instruction the interpreter keeps (one that
// can raise an interrupt, load the flags word, halt, reach a port or the coprocessor,
// or a repeated string instruction), before a native trap address, or at a size limit.
// A forward conditional branch stays inside: taken, it leaves the block there.
//
// Exactness: a block keeps a copy of its bytes and is used only while memory still
// holds them (compared on entry, which sees every writer between runs), and only while
// the trap set is the one it was decoded under. While it runs, the CPU watches its
// bytes: an instruction of the block that stores into them ends the block.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

namespace machine {

class Cpu;

// One decoded instruction.
// Plain data, written whole by the decoder: a cache of them is taken without clearing.
struct BlockOp {
  enum Trait : std::uint8_t {
    kHasModrm = 1,      // a ModRM byte follows the opcode
    kMemory = 2,        // ... and names a memory operand
    kWritesMemory = 4,  // the instruction may write memory
    kEndsBlock = 8,     // the block's last instruction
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
  std::uint32_t modrm_fields[4];  // the ModRM byte, its mod, reg and rm fields
};

struct Block {
  static constexpr unsigned kMaxOps = 32;
  static constexpr unsigned kMaxBytes = 128;

  std::uint32_t linear;  // physical address of the first byte
  std::uint16_t count;   // instructions; 0: the one at CS:IP is the interpreter's
  std::uint16_t size;    // bytes covered
  std::uint16_t words;   // eight-byte words compared: the bytes covered, rounded up
  bool bound;            // handlers filled in by the threaded runner
  alignas(16) std::uint8_t bytes[kMaxBytes + 8];  // next to the header: read at every entry
  BlockOp ops[kMaxOps];

  // True while memory at the block's address still holds the bytes it was decoded from.
  bool matches(const std::uint8_t* memory) const {
    const std::uint8_t* here = memory + linear;
    for (unsigned i = 0; i < words; ++i) {
      std::uint64_t a, b;
      std::memcpy(&a, bytes + 8 * i, 8);
      std::memcpy(&b, here + 8 * i, 8);
      if (a != b) return false;
    }
    return true;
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
  Block& find(const Cpu& cpu, const std::uint8_t* memory, std::uint16_t cs, std::uint16_t ip,
              std::uint32_t linear) {
    const unsigned slot = ((linear * 0x9E3779B1u) >> 22) & (kEntries - 1);
    const std::uint64_t tag = std::uint64_t{generation_} << 32 | std::uint32_t{cs} << 16 | ip;
    if (blocks_ && tags_[slot] == tag && blocks_[slot].matches(memory)) [[likely]] {
      return blocks_[slot];
    }
    return decode(cpu, slot, tag, ip, linear);
  }

  // Every block decoded so far is stale (the trap set changed).
  void invalidate() { ++generation_; }

 private:
  static constexpr unsigned kEntries = 1024;
  Block& decode(const Cpu& cpu, unsigned slot, std::uint64_t tag, std::uint16_t ip,
                std::uint32_t linear);
  std::unique_ptr<Block[]> blocks_;
  std::unique_ptr<std::uint64_t[]> tags_;
  std::uint32_t generation_ = 1;
};

// Decodes the block at IP `ip` of the code segment, physical address `linear`.
void decode_block(const Cpu& cpu, std::uint16_t ip, std::uint32_t linear, Block& block);

}  // namespace machine
