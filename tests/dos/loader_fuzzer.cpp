// libFuzzer target: any bytes as a program file, read by the loader and then loaded by
// EXEC into a fresh machine. Neither may crash or touch memory outside its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dos/dos.h"
#include "dos/loader.h"
#include "machine/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const dos::ParsedProgram parsed = dos::parse_program(file, "FUZZ.COM");
  if (parsed) {
    // Every relocation of an accepted file lies inside its load module.
    for (const dos::SegmentOffset& where : parsed.image.relocations) {
      if (std::size_t{where.segment} * 16 + where.offset + 2 > parsed.image.load_module.size()) {
        __builtin_trap();
      }
    }
  }
  // One machine for the whole run, wiped for each input: a fresh 1 MB per input would cost
  // more than the work being fuzzed.
  static machine::Machine machine;
  std::fill(machine.memory().begin(), machine.memory().end(), std::uint8_t{0});
  machine.registers() = machine::Registers{};
  dos::Dos dos(machine, dos::Options{});
  const auto parent = dos.create_native_parent(0x20);
  dos::ExecRequest request;
  request.image = file;
  request.path = "C:\\FUZZ.COM";
  const dos::ExecResult child = dos.exec(*parent, request);
  if (!parsed && child) __builtin_trap();  // EXEC must refuse what the loader refuses
  // Whatever the bytes do as code, the services they reach must hold up.
  if (child) dos.run(2000);
  return 0;
}
