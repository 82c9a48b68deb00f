// The host checked against the definitions file, before the first call.
//
// A definitions file and a host built from different declarations call the wrong
// routine without a sign. The host's link map (HOST.MAP beside HOST.EXE, as link86 -m
// writes it) gives the addresses of the routine table _vltiftbl, its count _vltifsiz
// and every public; the started host's memory gives the count and the far address in
// each row. Each row's address is looked up among the publics and compared with the
// definition of the same number. This is the one place where the parent reads the
// host's memory outside the protocol, and it only reads.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"
#include "velta/velta.h"

namespace velta {

// The publics of a link map, at their addresses relative to the program's load segment.
struct HostMap {
  std::map<std::string, machine::FarAddress, std::less<>> publics;
};

// Reads the "Publics by Name" / "Publics by Value" lines of a link map. Throws
// velta::Error naming the file when it cannot be read or lacks _vltiftbl or _vltifsiz.
HostMap parse_host_map(std::string_view text, std::string_view file_name);
HostMap read_host_map(const std::filesystem::path& path);

// The map beside `host`: the same name with the extension .MAP (or .map), if it exists.
std::optional<std::filesystem::path> map_beside(const std::filesystem::path& host);

// The warnings for a started host whose map is `map`: a count that differs from the
// definitions file's, and each definition that names another routine than the public
// at its row's address. Empty when the host and the definitions agree.
std::vector<std::string> check_host(const Session& session, const HostMap& map,
                                    const std::vector<Definition>& definitions);

}  // namespace velta
