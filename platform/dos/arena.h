// The memory arena: a chain of memory control blocks (MCBs) in guest memory, over
// conventional memory up to 640 KB, as MS-DOS keeps it. Each MCB is one paragraph just
// below the block it describes; the chain lives in guest memory, so guest programs can
// walk it, and every operation checks it before it trusts it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/errors.h"
#include "machine/machine.h"

namespace dos {

struct ArenaAnswer {
  std::uint16_t error = 0;    // 0 = done
  std::uint16_t segment = 0;  // allocate: the new block
  std::uint16_t largest = 0;  // kNotEnoughMemory: the most that could have been given
};

class Arena {
 public:
  // The chain runs from the MCB at `first_mcb` to kConventionalTop.
  Arena(machine::Machine& machine, std::uint16_t first_mcb);

  // Writes one free block over the whole arena.
  void reset();

  // First fit. A request larger than every free block fails with the largest free size.
  ArenaAnswer allocate(std::uint16_t paragraphs, std::uint16_t owner);
  // Freeing joins the block with free neighbours at once.
  ArenaAnswer free(std::uint16_t segment);
  // Grows into a free block that follows, or shrinks, in place. A grow beyond the room
  // there fails with that room as `largest`, and the block takes all of it.
  ArenaAnswer resize(std::uint16_t segment, std::uint16_t paragraphs);
  void free_owned_by(std::uint16_t owner);
  void set_owner(std::uint16_t segment, std::uint16_t owner);
  // The name field of DOS 4 and later: up to 8 characters, no terminator when full.
  void set_name(std::uint16_t segment, std::string_view name);

  std::uint16_t largest_free() const;
  // Empty when the chain is damaged.
  std::vector<MemoryBlock> blocks() const;

 private:
  std::optional<std::vector<MemoryBlock>> walk() const;
  // Writes the kind, owner and size; `new_mcb` also clears the reserved bytes and name.
  void write_mcb(std::uint16_t mcb, bool last, std::uint16_t owner, std::uint16_t paragraphs);
  void new_mcb(std::uint16_t mcb, bool last, std::uint16_t owner, std::uint16_t paragraphs);
  // Joins runs of free blocks; false when the chain is damaged.
  bool coalesce();

  machine::Machine* machine_;
  std::uint16_t first_mcb_;
};

}  // namespace dos
