#include "velta/host_check.h"

#include <cctype>
#include <system_error>

#include "format/text.h"
#include "machine/far_pointer.h"
#include "velta/input_file.h"

namespace velta {
namespace {

constexpr std::size_t kMostMapBytes = 4 << 20;
// A PSP is 100h bytes: the program is loaded 10h paragraphs above it.
constexpr std::uint16_t kPspParagraphs = 0x10;

bool is_hex4(std::string_view text) {
  if (text.size() != 4) return false;
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string where(machine::FarAddress a) {
  return format::hex(a.segment, 4) + ":" + format::hex(a.offset, 4);
}

}  // namespace

HostMap parse_host_map(std::string_view text, std::string_view file_name) {
  HostMap map;
  bool in_publics = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find("Publics by") != std::string_view::npos) {
      in_publics = true;
      continue;
    }
    if (!in_publics) continue;
    // "  SSSS:OOOO      NAME"
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) continue;
    line.remove_prefix(start);
    if (line.size() < 10 || line[4] != ':' || !is_hex4(line.substr(0, 4)) ||
        !is_hex4(line.substr(5, 4))) {
      continue;
    }
    const std::size_t name_at = line.find_first_not_of(' ', 9);
    if (name_at == 9 || name_at == std::string_view::npos) continue;
    const std::string_view name = line.substr(name_at, line.find(' ', name_at) - name_at);
    const machine::FarAddress address{
        static_cast<std::uint16_t>(std::stoul(std::string(line.substr(5, 4)), nullptr, 16)),
        static_cast<std::uint16_t>(std::stoul(std::string(line.substr(0, 4)), nullptr, 16))};
    map.publics[format::upper(name)] = address;
  }
  for (const std::string_view name : {"_vltiftbl", "_vltifsiz"}) {
    if (!map.publics.count(format::upper(name))) {
      throw Error(std::string(file_name) + ": the map names no public " + std::string(name) +
                  ": it is not the map of a host");
    }
  }
  return map;
}

HostMap read_host_map(const std::filesystem::path& path) {
  const files::Input file = read_input_file(path, kMostMapBytes, "a map file");
  if (!file.ok()) throw Error(file.error);
  return parse_host_map(file.text(), path.string());
}

std::optional<std::filesystem::path> map_beside(const std::filesystem::path& host) {
  for (const char* extension : {".MAP", ".map"}) {
    std::filesystem::path map = host;
    map.replace_extension(extension);
    std::error_code ec;
    if (std::filesystem::is_regular_file(map, ec)) return map;
  }
  return std::nullopt;
}

std::vector<std::string> check_host(const Session& session, const HostMap& map,
                                    const std::vector<Definition>& definitions) {
  const machine::Machine& m = session.machine();
  const auto load = static_cast<std::uint16_t>(session.hand_over().host_psp + kPspParagraphs);
  auto in_memory = [load](machine::FarAddress a) {
    return machine::FarAddress{a.offset, static_cast<std::uint16_t>(a.segment + load)};
  };
  const machine::FarAddress table = in_memory(map.publics.find("_VLTIFTBL")->second);
  const machine::FarAddress count_at = in_memory(map.publics.find("_VLTIFSIZ")->second);
  const auto count = static_cast<std::int16_t>(m.read_word(count_at.segment, count_at.offset));

  // The publics by their address in memory, to name what a row points at.
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::string> by_address;
  for (const auto& [name, address] : map.publics) {
    const machine::FarAddress a = in_memory(address);
    by_address.emplace(std::pair{a.segment, a.offset}, name);
  }

  std::vector<std::string> warnings;
  if (count != static_cast<int>(definitions.size())) {
    warnings.push_back("the host's table has " + std::to_string(count) +
                       " routines, the definitions file " + std::to_string(definitions.size()) +
                       ": rebuild the host (makehost) or use its own .DEF");
  }
  const int rows = std::min<int>(std::max<int>(count, 0), static_cast<int>(definitions.size()));
  for (int n = 1; n <= rows; ++n) {
    const Definition& d = definitions[static_cast<std::size_t>(n - 1)];
    const machine::FarAddress row = machine::read_far(
        m, table.segment, static_cast<std::uint16_t>(table.offset + 4 * (n - 1)));
    const auto found = by_address.find({row.segment, row.offset});
    if (found == by_address.end()) {
      warnings.push_back("definition " + std::to_string(n) + " is " + d.name +
                         " but the host's routine " + std::to_string(n) + " is at " +
                         where({row.offset, static_cast<std::uint16_t>(row.segment - load)}) +
                         ", where the map names no public");
    } else if (found->second != format::upper(d.name)) {
      warnings.push_back("definition " + std::to_string(n) + " is " + d.name +
                         " but the host's routine " + std::to_string(n) + " is " + found->second);
    }
  }
  return warnings;
}

}  // namespace velta
