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
// holds them, and only while the trap set is the one it was decoded under. Every write
// to memory, by the CPU or anyone else, goes through one door that counts writes into
// the pages holding blocks (CodePages): a block whose pages have seen no write since
// it was last checked runs at once, and one whose pages have compares its bytes first.
// While it runs, the CPU watches its bytes: an instruction of the block that stores
// into them ends the block.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

namespace machine {

class Cpu;

// The door every write to memory goes through: memory in pages of 256 bytes, a mark on
// each page that holds a decoded block, and for each page the writes into it since it
// was marked. Versions only grow, so the sum over a block's two pages changes exactly
// when one of them was written.
struct CodePages {
  static constexpr unsigned kPageBits = 8;
  static constexpr unsigned kPages = (1u << 20) >> kPageBits;

  // The bytes [address, address + count) were written (no wrap at the end of memory).
  // True when any of them lies in a marked page.
  bool note_writes(std::uint32_t address, std::uint32_t count) {
    bool hit = false;
    if (count == 0) return hit;
    for (std::uint32_t page = address >> kPageBits, last = (address + count - 1) >> kPageBits;
         page <= last; ++page) {
      if (marked[page]) {
        ++version[page];
        hit = true;
      }
    }
    return hit;
  }
  // Every page may have been written, through a view of memory that bypasses the door.
  void note_everything() {
    for (unsigned page = 0; page <= kPages; ++page) ++version[page];
  }
  // The versions a block starting at `linear` depends on: its page and the next (a block
  // is shorter than a page).
  std::uint64_t versions_at(std::uint32_t linear) const {
    const std::uint32_t page = linear >> kPageBits;
    return version[page] + version[page + 1];
  }
  void mark(std::uint32_t linear, std::uint32_t size) {
    if (size == 0) return;
    marked[linear >> kPageBits] = 1;
    marked[(linear + size - 1) >> kPageBits] = 1;
  }

  std::uint8_t marked[kPages + 1] = {};
  std::uint64_t version[kPages + 1] = {};
};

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
  Block& find(const Cpu& cpu, CodePages& pages, const std::uint8_t* memory, std::uint16_t cs,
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
  Block& decode(const Cpu& cpu, CodePages& pages, unsigned slot, std::uint64_t tag,
                std::uint16_t ip, std::uint32_t linear);
  std::unique_ptr<Block[]> blocks_;
  std::unique_ptr<std::uint64_t[]> tags_;
  std::uint32_t generation_ = 1;
};

// Decodes the block at IP `ip` of the code segment, physical address `linear`.
void decode_block(const Cpu& cpu, std::uint16_t ip, std::uint32_t linear, Block& block);

}  // namespace machine
