// The linker driver: a straight list of passes over one context. Errors are
// collected within a pass and checked at the points where later passes would
// build on a broken result.
#include "toolchain/link86/link86.h"

#include "toolchain/link86/context.h"

namespace toolchain::link86 {

LinkResult link(const std::vector<LinkInput>& inputs, const LinkOptions& options) {
  link86::LinkContext context;
  context.options = options;
  for (const LinkInput& input : inputs) {
    link86::Module module;
    module.input = &input;
    context.modules.push_back(std::move(module));
  }
  if (inputs.empty()) context.error("link86", "no object files");

  // Check that each module's indices are sound, so the passes can trust them.
  link86::check_modules(context);
  if (context.failed()) return std::move(context.result);

  // Give communal variables their room; gather segments and groups; resolve symbols
  // across modules.
  link86::allocate_communals(context);
  link86::gather_segments(context);
  link86::resolve_symbols(context);
  if (context.failed()) return std::move(context.result);

  // Lay out segments and groups, place symbols, copy initialised data.
  link86::lay_out(context);
  if (context.failed()) return std::move(context.result);
  link86::place_symbols(context);
  link86::copy_data(context);
  if (context.failed()) return std::move(context.result);

  // Apply fixups; find the entry point and the stack.
  link86::apply_fixups(context);
  link86::find_entry_and_stack(context);
  if (context.failed()) return std::move(context.result);

  // Write the header, relocation table and image; the map.
  link86::write_output(context);
  if (options.map) link86::write_map(context);
  if (context.failed()) {
    context.result.file.clear();
    context.result.map.clear();
  }
  return std::move(context.result);
}

}  // namespace toolchain::link86
