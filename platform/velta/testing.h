// Settings of the velta library that only tests use: protocol corners that a parent
// never takes on its own (another hook offset, a wrong tail length, the argument block
// on the host's stack, an NMI in the middle of a call, a block that is not far
// addresses). The velta command and other parents use velta.h alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "velta/velta.h"

namespace velta::testing {

struct StartSettings {
  // Offset of the parent hook in the parent's segment. Its low byte is the first byte
  // of the command tail; any value from 0100h to 01FFh is accepted, 0Dh and 00h bytes
  // included.
  std::uint16_t hook_offset = 0x0104;
  // The tail's length byte as given to EXEC; by default the length of hook and text.
  std::optional<std::uint8_t> tail_length;
};

// Where the parent pushes the argument block of a call.
enum class CallStack {
  kParent,  // its own stack (the normal way)
  kHost,    // the host's stack directly below S, as a call straight from the hook would
};

struct CallSettings {
  CallStack stack = CallStack::kParent;
  // When not 0: the NMI line is raised once this many guest instructions of the call
  // have run, as a coprocessor exception or a parity error would raise it.
  std::uint64_t raise_nmi_after = 0;
};

class SessionAccess {
 public:
  static Session start(std::span<const std::uint8_t> executable, SessionOptions options,
                       const StartSettings& settings);
  static void call(Session& session, std::int16_t number, std::span<const Argument> arguments,
                   std::uint16_t result_size, CallResult& into, const CallSettings& settings);
  static void call_with_block(Session& session, std::int16_t number,
                              std::span<const std::uint8_t> block, std::uint16_t result_size,
                              CallResult& into, const CallSettings& settings);
};

Session start(const std::filesystem::path& executable, SessionOptions options,
              const StartSettings& settings);

inline void call(Session& session, std::int16_t number, std::span<const Argument> arguments,
                 std::uint16_t result_size, CallResult& into, const CallSettings& settings) {
  SessionAccess::call(session, number, arguments, result_size, into, settings);
}
inline CallResult call(Session& session, std::int16_t number,
                       std::span<const Argument> arguments, std::uint16_t result_size,
                       const CallSettings& settings) {
  CallResult result;
  SessionAccess::call(session, number, arguments, result_size, result, settings);
  return result;
}

// Calls with `block` pushed as the argument block exactly as given (CX = its size, its
// first byte at SP just above the return address), for blocks that are not far
// addresses of arguments.
inline void call_with_block(Session& session, std::int16_t number,
                            std::span<const std::uint8_t> block, std::uint16_t result_size,
                            CallResult& into, const CallSettings& settings = {}) {
  SessionAccess::call_with_block(session, number, block, result_size, into, settings);
}

}  // namespace velta::testing
