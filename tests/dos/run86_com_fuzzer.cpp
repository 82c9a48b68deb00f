// libFuzzer target: any bytes as a COM program, run as run86 runs it with a bounded
// budget. Whatever the code asks of the DOS services, the run ends with a reason and
// the process holds up.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "dos/dos.h"
#include "machine/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 0xFF00) return 0;
  if (size >= 2 && ((data[0] == 'M' && data[1] == 'Z') || (data[0] == 'Z' && data[1] == 'M'))) return 0;
  static machine::Machine machine;
  std::fill(machine.memory().begin(), machine.memory().end(), std::uint8_t{0});
  machine.registers() = machine::Registers{};
  std::size_t written = 0;
  dos::Options options;
  options.standard_output = [&](std::string_view bytes) { written += bytes.size(); };
  options.standard_error = [&](std::string_view bytes) { written += bytes.size(); };
  dos::Dos dos(machine, std::move(options));
  const auto parent = dos.create_native_parent(0x30);
  if (!parent) __builtin_trap();
  const machine::FarAddress return_point{0x0000, parent->first_free()};
  machine.write_byte(return_point.linear(), 0xF4);
  machine.add_trap(return_point.linear());
  dos::ExecRequest request;
  request.image = std::span<const std::uint8_t>(data, size);
  request.path = "C:\\FUZZ.COM";
  request.tail_text = {'\r'};
  request.return_point = return_point;
  request.parent_stack = {0x0200, parent->first_free()};
  if (!dos.exec(*parent, request)) __builtin_trap();  // any COM image up to 0FF00h loads
  const dos::RunResult result = dos.run(50000);
  if (result.executed > 50000 + 1) __builtin_trap();
  return 0;
}
