// Object files read from disk, and libraries of them: a list file naming one object file
// per line, whose modules are linked only when the link needs them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "toolchain/link86/link86.h"

namespace toolchain::link86 {

// The module in the object file `path`, named `name` in messages and the map. On failure
// an error is added: `prefix` and why it cannot be read, or "name: error: " and what is
// wrong with it.
std::optional<LinkInput> read_object_file(const std::filesystem::path& path, const std::string& name,
                                          const std::string& prefix, std::vector<std::string>& errors);

// Every object file `list` names, read from the list's folder in the list's order, each
// named as the list names it.
std::vector<LinkInput> read_library(const std::filesystem::path& list, const std::string& prefix,
                                    std::vector<std::string>& errors);

// The modules of `library` that a link of `inputs` needs: each one that defines a public
// name that the inputs and the modules taken so far leave unresolved, until none does;
// in the library's order.
std::vector<LinkInput> needed_modules(const std::vector<LinkInput>& inputs, std::vector<LinkInput> library);

}  // namespace toolchain::link86
