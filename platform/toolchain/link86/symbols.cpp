// Pass: the symbol table. Publics by upper-case name (local ones per module), then
// every external bound to its public; duplicates and unresolved names reported
// with the modules involved.
#include <unordered_map>

#include "toolchain/link86/context.h"

namespace toolchain::link86 {

void resolve_symbols(LinkContext& context) {
  for (int m = 0; m < static_cast<int>(context.modules.size()); ++m) {
    Module& module = context.modules[m];
    const auto& publics = module.object().publics;
    for (int p = 0; p < static_cast<int>(publics.size()); ++p) {
      const omf::PublicDef& def = publics[p];
      const int index = static_cast<int>(context.symbols.size());
      auto& table = def.local ? module.local_symbols : context.global_symbols;
      const auto [found, added] = table.emplace(upper(def.name), index);
      if (!added) {
        const Symbol& first = context.symbols[found->second];
        context.error(module.file(), "symbol " + def.name + " is defined here and in " +
                                         context.modules[first.module].file());
        continue;
      }
      context.symbols.push_back(Symbol{def.name, m, p, {}, {}});
    }
  }

  // Unresolved names, each with the modules that refer to them, in order of first reference.
  std::vector<std::pair<std::string, std::vector<std::string>>> unresolved;
  std::unordered_map<std::string, std::size_t> unresolved_at;  // upper-case name -> index
  for (Module& module : context.modules) {
    for (const omf::ExternDef& def : module.object().externs) {
      const auto& table = def.local ? module.local_symbols : context.global_symbols;
      const auto found = table.find(upper(def.name));
      if (found != table.end()) {
        module.extern_symbol.push_back(found->second);
        continue;
      }
      module.extern_symbol.push_back(-1);
      const auto [at, added] = unresolved_at.emplace(upper(def.name), unresolved.size());
      if (added) unresolved.push_back({def.name, {}});
      std::vector<std::string>& files = unresolved[at->second].second;
      if (files.empty() || files.back() != module.file()) files.push_back(module.file());
    }
  }
  for (const auto& [name, files] : unresolved) {
    std::string list;
    for (const std::string& file : files) list += (list.empty() ? "" : ", ") + file;
    context.error("link86", "unresolved external " + name + " (referenced in " + list + ")");
  }
}

}  // namespace toolchain::link86
