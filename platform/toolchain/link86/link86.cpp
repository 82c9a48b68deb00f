// The linker driver: a straight list of passes over one context. Errors are
// collected within a pass and checked at the points where later passes would
// build on a broken result.
#include "toolchain/link86/link86.h"

#include "toolchain/link86/context.h"

namespace toolchain {

LinkResult link(const std::vector<LinkInput>& inputs, const LinkOptions& options) {
  linker::LinkContext context;
  context.options = options;
  for (const LinkInput& input : inputs) {
    linker::Module module;
    module.input = &input;
    context.modules.push_back(std::move(module));
  }
  if (inputs.empty()) context.error("link86", "no object files");

  // Check that each module's indices are sound, so the passes can trust them.
  linker::check_modules(context);
  if (context.failed()) return std::move(context.result);

  // Gather segments and groups; resolve symbols across modules.
  linker::gather_segments(context);
  linker::resolve_symbols(context);
  if (context.failed()) return std::move(context.result);

  // Lay out segments and groups, place symbols, copy initialised data.
  linker::lay_out(context);
  if (context.failed()) return std::move(context.result);
  linker::place_symbols(context);
  linker::copy_data(context);
  if (context.failed()) return std::move(context.result);

  // Apply fixups; find the entry point and the stack.
  linker::apply_fixups(context);
  linker::find_entry_and_stack(context);
  if (context.failed()) return std::move(context.result);

  // Write the header, relocation table and image; the map.
  linker::write_output(context);
  if (options.map) linker::write_map(context);
  if (context.failed()) {
    context.result.file.clear();
    context.result.map.clear();
  }
  return std::move(context.result);
}

}  // namespace toolchain
