#include "dos/arena.h"

#include <algorithm>

#include "format/mcb.h"

namespace dos {
namespace {

constexpr std::uint8_t kMiddle = format::kMcbMiddle;
constexpr std::uint8_t kLast = format::kMcbLast;
constexpr std::uint16_t kOwner = offsetof(format::Mcb, owner);
constexpr std::uint16_t kSize = offsetof(format::Mcb, paragraphs);
constexpr std::uint16_t kReserved = offsetof(format::Mcb, reserved);
constexpr std::uint16_t kName = offsetof(format::Mcb, name);

}  // namespace

Arena::Arena(machine::Machine& machine, std::uint16_t first_mcb)
    : machine_(&machine), first_mcb_(first_mcb) {}

void Arena::reset() {
  new_mcb(first_mcb_, true, 0, static_cast<std::uint16_t>(kConventionalTop - first_mcb_ - 1));
}

void Arena::write_mcb(std::uint16_t mcb, bool last, std::uint16_t owner, std::uint16_t paragraphs) {
  machine_->write_byte(machine::physical(mcb, 0), last ? kLast : kMiddle);
  machine_->write_word(mcb, kOwner, owner);
  machine_->write_word(mcb, kSize, paragraphs);
}

void Arena::new_mcb(std::uint16_t mcb, bool last, std::uint16_t owner, std::uint16_t paragraphs) {
  write_mcb(mcb, last, owner, paragraphs);
  for (std::uint16_t i = kReserved; i < sizeof(format::Mcb); ++i) machine_->write_byte(machine::physical(mcb, i), 0);
}

std::optional<std::vector<MemoryBlock>> Arena::walk() const {
  std::vector<MemoryBlock> chain;
  std::uint32_t mcb = first_mcb_;
  while (true) {
    const auto segment = static_cast<std::uint16_t>(mcb);
    const std::uint8_t kind = machine_->read_byte(machine::physical(segment, 0));
    if (kind != kMiddle && kind != kLast) return std::nullopt;
    const MemoryBlock block{.segment = static_cast<std::uint16_t>(mcb + 1),
                            .paragraphs = machine_->read_word(segment, kSize),
                            .owner = machine_->read_word(segment, kOwner)};
    const std::uint32_t end = mcb + 1 + block.paragraphs;
    if (end > kConventionalTop) return std::nullopt;
    chain.push_back(block);
    if (kind == kLast) {
      if (end != kConventionalTop) return std::nullopt;
      return chain;
    }
    if (end == kConventionalTop) return std::nullopt;  // 'M' with nothing after it
    mcb = end;
  }
}

bool Arena::coalesce() {
  auto chain = walk();
  if (!chain) return false;
  for (std::size_t i = 0; i < chain->size();) {
    std::size_t j = i + 1;
    std::uint32_t size = (*chain)[i].paragraphs;
    if ((*chain)[i].owner == 0) {
      while (j < chain->size() && (*chain)[j].owner == 0) size += 1 + (*chain)[j++].paragraphs;
    }
    if (j != i + 1) {
      write_mcb(static_cast<std::uint16_t>((*chain)[i].segment - 1), j == chain->size(), 0,
                static_cast<std::uint16_t>(size));
    }
    i = j;
  }
  return true;
}

std::uint16_t Arena::largest_free() const {
  std::uint16_t largest = 0;
  if (auto chain = walk()) {
    for (const MemoryBlock& block : *chain) {
      if (block.owner == 0) largest = std::max(largest, block.paragraphs);
    }
  }
  return largest;
}

std::vector<MemoryBlock> Arena::blocks() const {
  return walk().value_or(std::vector<MemoryBlock>{});
}

ArenaAnswer Arena::allocate(std::uint16_t paragraphs, std::uint16_t owner) {
  if (!coalesce()) return {.error = error::kArenaDamaged};
  const auto chain = *walk();
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const MemoryBlock& block = chain[i];
    if (block.owner != 0 || block.paragraphs < paragraphs) continue;
    const bool last = i + 1 == chain.size();
    const auto mcb = static_cast<std::uint16_t>(block.segment - 1);
    if (block.paragraphs == paragraphs) {
      new_mcb(mcb, last, owner, paragraphs);
    } else {
      // The rest becomes a free block of its own after a new MCB.
      new_mcb(mcb, false, owner, paragraphs);
      new_mcb(static_cast<std::uint16_t>(block.segment + paragraphs), last, 0,
              static_cast<std::uint16_t>(block.paragraphs - paragraphs - 1));
    }
    return {.error = 0, .segment = block.segment};
  }
  return {.error = error::kNotEnoughMemory, .largest = largest_free()};
}

ArenaAnswer Arena::free(std::uint16_t segment) {
  const auto chain = walk();
  if (!chain) return {.error = error::kArenaDamaged};
  const bool known = std::any_of(chain->begin(), chain->end(), [&](const MemoryBlock& block) {
    return block.segment == segment && block.owner != 0;
  });
  if (!known) return {.error = error::kInvalidBlock};
  machine_->write_word(static_cast<std::uint16_t>(segment - 1), kOwner, 0);
  coalesce();
  return {};
}

ArenaAnswer Arena::resize(std::uint16_t segment, std::uint16_t paragraphs) {
  if (!coalesce()) return {.error = error::kArenaDamaged};
  const auto chain = *walk();
  const auto it = std::find_if(chain.begin(), chain.end(), [&](const MemoryBlock& block) {
    return block.segment == segment && block.owner != 0;
  });
  if (it == chain.end()) return {.error = error::kInvalidBlock};
  const MemoryBlock block = *it;
  const auto next = std::next(it);
  const bool next_free = next != chain.end() && next->owner == 0;
  // The room in place: this block, and a free block that follows with its MCB.
  const std::uint32_t room = block.paragraphs + (next_free ? 1u + next->paragraphs : 0u);
  const bool last_after_merge = next_free ? std::next(next) == chain.end() : next == chain.end();
  const auto mcb = static_cast<std::uint16_t>(segment - 1);
  if (paragraphs > room) {
    // MS-DOS fails the grow but leaves the block as large as it could make it.
    write_mcb(mcb, last_after_merge, block.owner, static_cast<std::uint16_t>(room));
    return {.error = error::kNotEnoughMemory, .largest = static_cast<std::uint16_t>(room)};
  }
  if (paragraphs == room) {
    write_mcb(mcb, last_after_merge, block.owner, paragraphs);
  } else {
    write_mcb(mcb, false, block.owner, paragraphs);
    new_mcb(static_cast<std::uint16_t>(segment + paragraphs), last_after_merge, 0,
            static_cast<std::uint16_t>(room - paragraphs - 1));
  }
  return {};
}

void Arena::free_owned_by(std::uint16_t owner) {
  if (auto chain = walk()) {
    for (const MemoryBlock& block : *chain) {
      if (block.owner == owner)
        machine_->write_word(static_cast<std::uint16_t>(block.segment - 1), kOwner, 0);
    }
    coalesce();
  }
}

void Arena::set_owner(std::uint16_t segment, std::uint16_t owner) {
  machine_->write_word(static_cast<std::uint16_t>(segment - 1), kOwner, owner);
}

void Arena::set_name(std::uint16_t segment, std::string_view name) {
  const auto mcb = static_cast<std::uint16_t>(segment - 1);
  for (std::uint16_t i = 0; i < 8; ++i) {
    const char c = i < name.size() ? name[i] : '\0';
    machine_->write_byte(machine::physical(mcb, static_cast<std::uint16_t>(kName + i)),
                         static_cast<std::uint8_t>(c));
  }
}

}  // namespace dos
