// The program segment prefix: the 256 bytes MS-DOS puts before every program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "format/little_endian.h"

namespace format {

inline constexpr std::size_t kPspHandleCount = 20;

struct Psp {
  std::array<std::uint8_t, 2> int20{0xCD, 0x20};   // 00h: INT 20h, so a jump to PSP:0 ends
  Le16 top;                                      // 02h: first segment after the memory block
  std::uint8_t reserved_04 = 0;                  // 04h
  std::uint8_t cpm_call_opcode = 0x9A;           // 05h: far call to the CP/M-style entry
  FarPointer cpm_call;                           // 06h
  FarPointer terminate;                          // 0Ah: where the program returns when it ends
  FarPointer ctrl_break;                         // 0Eh: vector 23h when it started
  FarPointer critical_error;                     // 12h: vector 24h when it started
  Le16 parent;                                   // 16h: the parent's PSP segment
  std::array<std::uint8_t, kPspHandleCount> handles{};  // 18h: the handle table
  Le16 environment;                              // 2Ch: environment segment
  FarPointer saved_stack;                        // 2Eh: SS:SP at the last INT 21h
  Le16 handle_count{kPspHandleCount};            // 32h: size of the handle table
  FarPointer handle_table;                       // 34h: where the handle table lies
  FarPointer previous_psp{0xFFFF, 0xFFFF};       // 38h: none
  std::array<std::uint8_t, 4> reserved_3c{};     // 3Ch
  std::array<std::uint8_t, 2> version{5, 0};     // 40h: the version to report
  std::array<std::uint8_t, 14> reserved_42{};    // 42h
  std::array<std::uint8_t, 3> dos_call{0xCD, 0x21, 0xCB};  // 50h: INT 21h, RETF
  std::array<std::uint8_t, 9> reserved_53{};     // 53h
  std::array<std::uint8_t, 16> fcb1{};           // 5Ch: first default FCB
  std::array<std::uint8_t, 20> fcb2{};           // 6Ch: second default FCB
  std::array<std::uint8_t, 128> tail{};          // 80h: length byte, then the command tail
};
static_assert(sizeof(Psp) == 0x100 && alignof(Psp) == 1);
static_assert(offsetof(Psp, terminate) == 0x0A && offsetof(Psp, parent) == 0x16 &&
              offsetof(Psp, handles) == 0x18 && offsetof(Psp, environment) == 0x2C &&
              offsetof(Psp, handle_count) == 0x32 && offsetof(Psp, dos_call) == 0x50 &&
              offsetof(Psp, fcb1) == 0x5C && offsetof(Psp, tail) == 0x80);

}  // namespace format
