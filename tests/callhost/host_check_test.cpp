// velta's check of a started host against a definitions file, through the host's map.
#include "velta/host_check.h"

#include "test_host.h"

namespace callhost_test {
namespace {

const char* const kNames[] = {"IPROD", "IQUOT", "RDIV", "WRTEST", "SPIN", "SHUT", "FLOOD", "PROBE"};

// The definitions the test host was built from, with `names` in their places.
std::vector<velta::Definition> definitions(std::vector<std::string> names) {
  std::vector<velta::Definition> out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    out.push_back({static_cast<int>(i + 1), velta::ResultType::kSubroutine, true, names[i]});
  }
  return out;
}

std::vector<std::string> all_names() { return {std::begin(kNames), std::end(kNames)}; }

TEST(HostCheck, ComparesTheTableWithTheDefinitions) {
  const velta::HostMap map = velta::read_host_map(TESTHOST_MAP);
  velta::Session session = start_test_host();
  std::vector<std::string> swapped = all_names();
  std::swap(swapped[1], swapped[2]);
  std::vector<std::string> lower = all_names();
  lower[0] = "iprod";
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> warnings;
  } cases[] = {
      {"the host's own", all_names(), {}},
      {"names compare without case", lower, {}},
      {"two rows swapped", swapped,
       {"definition 2 is RDIV but the host's routine 2 is IQUOT",
        "definition 3 is IQUOT but the host's routine 3 is RDIV"}},
      {"a shorter file", {"IPROD", "IQUOT"},
       {"the host's table has 8 routines, the definitions file 2: rebuild the host (makehost) "
        "or use its own .DEF"}},
      {"a longer file, the last rows unchecked",
       {"IPROD", "IQUOT", "RDIV", "WRTEST", "SPIN", "SHUT", "FLOOD", "PROBE", "EXTRA", "MORE"},
       {"the host's table has 8 routines, the definitions file 10: rebuild the host (makehost) "
        "or use its own .DEF"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(velta::check_host(session, map, definitions(c.names)), c.warnings) << c.what;
  }
}

TEST(HostCheck, MapsThatAreNoHostsMapAreRefused) {
  const char* const text =
      "\n  Address         Publics by Name\n\n 0000:0030      callhost_call\n";
  try {
    velta::parse_host_map(text, "x.map");
    FAIL() << "accepted";
  } catch (const velta::Error& e) {
    EXPECT_EQ(std::string(e.what()), "x.map: the map names no public _vltiftbl: it is not the map of a host");
  }
  EXPECT_EQ(velta::map_beside(TESTHOST_EXE), std::filesystem::path(TESTHOST_MAP));
  EXPECT_EQ(velta::map_beside(EMPTYHOST_EXE), std::nullopt);  // linked without a map
}

}  // namespace
}  // namespace callhost_test
