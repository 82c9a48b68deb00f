// Pass: every module is sound (indices name what the module defines, data and
// fixups lie where they should), so that later passes can index without checking.
// Modules from read_object always are; modules built in memory may not be.
#include "toolchain/link86/context.h"
#include "toolchain/omf/omf.h"

namespace toolchain::link86 {

void check_modules(LinkContext& context) {
  for (const Module& module : context.modules) {
    for (const std::string& fault : omf::object_faults(module.object())) {
      context.error(module.file(), "invalid object: " + fault);
    }
  }
}

}  // namespace toolchain::link86
