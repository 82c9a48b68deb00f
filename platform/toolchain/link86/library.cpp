#include "toolchain/link86/library.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "files/files.h"
#include "format/text.h"
#include "toolchain/omf/omf.h"

namespace toolchain::link86 {
namespace {

constexpr std::size_t kObjectLimit = 16u << 20;

}  // namespace

std::optional<LinkInput> read_object_file(const std::filesystem::path& path, const std::string& name,
                                          const std::string& prefix, std::vector<std::string>& errors) {
  const files::Input input = files::read_input(path, kObjectLimit);
  if (!input.ok()) {
    errors.push_back(prefix + input.error);
    return std::nullopt;
  }
  try {
    return LinkInput{name, omf::read_object(input.bytes, name)};
  } catch (const omf::OmfError& e) {
    errors.push_back(e.file() + ": error: " + e.message());
    return std::nullopt;
  }
}

std::vector<LinkInput> read_library(const std::filesystem::path& list, const std::string& prefix,
                                    std::vector<std::string>& errors) {
  std::vector<LinkInput> modules;
  const files::Input input = files::read_input(list, kObjectLimit);
  if (!input.ok()) {
    errors.push_back(prefix + input.error);
    return modules;
  }
  std::istringstream names{std::string(input.text())};
  for (std::string name; std::getline(names, name);) {
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (name.empty()) continue;
    if (auto m = read_object_file(list.parent_path() / name, name, prefix, errors)) modules.push_back(std::move(*m));
  }
  return modules;
}

std::vector<LinkInput> needed_modules(const std::vector<LinkInput>& inputs, std::vector<LinkInput> library) {
  auto key = [](const std::string& name) { return format::upper(name); };
  std::set<std::string> defined, wanted;
  auto take = [&](const omf::ObjectModule& m) {
    for (const auto& p : m.publics)
      if (!p.local) defined.insert(key(p.name));
    for (const auto& e : m.externs)
      if (!e.local) wanted.insert(key(e.name));
  };
  for (const auto& in : inputs) take(in.module);
  std::vector<bool> chosen(library.size(), false);
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t i = 0; i < library.size(); ++i) {
      if (chosen[i]) continue;
      const auto& publics = library[i].module.publics;
      const bool needed = std::any_of(publics.begin(), publics.end(), [&](const auto& p) {
        return !p.local && wanted.count(key(p.name)) && !defined.count(key(p.name));
      });
      if (needed) {
        chosen[i] = grew = true;
        take(library[i].module);
      }
    }
  }
  std::vector<LinkInput> picked;
  for (std::size_t i = 0; i < library.size(); ++i)
    if (chosen[i]) picked.push_back(std::move(library[i]));
  return picked;
}

}  // namespace toolchain::link86
