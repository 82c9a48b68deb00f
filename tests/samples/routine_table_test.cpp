// CALLHOST.EXE as makehost builds it from the samples: where the routine table lies in the host
// data segment, what it holds once loaded, and how many bytes each routine removes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "sample_host.h"

namespace samples {
namespace {

const char* const kRoutineOrder[] = {"IMULT", "INEG", "IMAT34", "IZERO", "RVADD",
                                     "CXADD", "LAND", "CHCOPY", "GREET", "DSPLIT"};

struct LinkMap {
  std::map<std::string, machine::FarAddress> publics;   // name -> frame:offset
  std::map<std::string, std::uint32_t> segment_starts;  // name -> linear start
  std::map<std::string, std::uint16_t> group_origins;   // name -> frame paragraph
};

// The parts of CALLHOST.MAP that the tests need.
LinkMap read_map() {
  std::ifstream in(CALLHOST_MAP);
  LinkMap map;
  const std::regex public_line(R"(^ ([0-9A-F]{4}):([0-9A-F]{4}) +(?:Abs)? *(\S+)\s*$)");
  const std::regex segment_line(R"(^ ([0-9A-F]{5})H [0-9A-F]{5}H [0-9A-F]{5}H (\S+) +\S+\s*$)");
  const std::regex group_line(R"(^ ([0-9A-F]{4}):0 +(\S+)\s*$)");
  const auto hex = [](const std::string& text) { return std::stoul(text, nullptr, 16); };
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (std::regex_match(text, m, public_line))
      map.publics.emplace(m[3], machine::FarAddress{static_cast<std::uint16_t>(hex(m[2])),
                                                    static_cast<std::uint16_t>(hex(m[1]))});
    else if (std::regex_match(text, m, segment_line))
      map.segment_starts.emplace(m[2], static_cast<std::uint32_t>(hex(m[1])));
    else if (std::regex_match(text, m, group_line))
      map.group_origins.emplace(m[2], static_cast<std::uint16_t>(hex(m[1])));
  }
  return map;
}

class RoutineTableTest : public SampleHostTest {};

// The host data segment begins with the host's data words (the entry module's _DATA,
// on a paragraph), then the routines' static storage and WRITE descriptions (65 bytes),
// then, at the next word, the routine table and its count.
TEST_F(RoutineTableTest, TableAndCountLieAtTheirOffsetsInTheHostDataSegment) {
  const LinkMap map = read_map();
  ASSERT_TRUE(map.publics.count("_vltiftbl") && map.publics.count("_vltifsiz")) << CALLHOST_MAP;
  ASSERT_TRUE(map.segment_starts.count("_DATA") && map.group_origins.count("DGROUP"));
  const auto table = map.publics.at("_vltiftbl"), count = map.publics.at("_vltifsiz");
  const std::uint16_t dgroup = map.group_origins.at("DGROUP");

  EXPECT_EQ(map.segment_starts.at("_DATA"), 16u * dgroup);  // the data words at offset 0
  EXPECT_EQ(table.segment, dgroup);
  EXPECT_EQ(count.segment, dgroup);
  EXPECT_EQ(table.offset, 0x004A);
  EXPECT_EQ(count.offset, 0x0072);
}

TEST_F(RoutineTableTest, LoadedTableHoldsTheTenRoutinesInOrderAndTheirCount) {
  const auto publics = read_map().publics;
  ASSERT_TRUE(publics.count("_vltiftbl") && publics.count("_vltifsiz")) << CALLHOST_MAP;
  const auto& m = session().machine();
  const std::uint16_t ds = session().hand_over().host_data_segment;
  const std::uint16_t table = publics.at("_vltiftbl").offset;
  // The map's frames count from the load segment; DS tells where that landed.
  const std::uint16_t load = ds - publics.at("_vltiftbl").segment;

  EXPECT_EQ(m.read_word(ds, publics.at("_vltifsiz").offset), 10);
  for (int n = 0; n < 10; ++n) {
    ASSERT_TRUE(publics.count(kRoutineOrder[n])) << kRoutineOrder[n];
    const auto code = publics.at(kRoutineOrder[n]);
    EXPECT_EQ(m.read_word(ds, table + 4 * n), code.offset) << "row " << n + 1;
    EXPECT_EQ(m.read_word(ds, table + 4 * n + 2), load + code.segment) << "row " << n + 1;
    EXPECT_EQ(routine(kRoutineOrder[n]).number, n + 1);
  }
}

TEST_F(RoutineTableTest, DsplitsCodeLiesBetweenImat34AndIzero) {
  const auto publics = read_map().publics;
  const auto linear = [&](const char* name) { return publics.at(name).linear(); };
  ASSERT_TRUE(publics.count("IMAT34") && publics.count("DSPLIT") && publics.count("IZERO"));
  EXPECT_LT(linear("IMAT34"), linear("DSPLIT"));
  EXPECT_LT(linear("DSPLIT"), linear("IZERO"));
}

// Each routine takes the block and result area of its declaration and removes exactly
// what the call entry placed above its return address, so the parent gets SS:SP at
// the result area: S - DX.
TEST_F(RoutineTableTest, EveryRoutineRemovesItsArgumentBytes) {
  struct Case {
    const char* name;
    std::size_t arguments[3];  // bytes of each actual argument, 0 for none
    std::uint16_t result_area;
  } cases[] = {
      {"IMULT", {4, 4}, 0},       {"INEG", {4}, 0},
      {"IMAT34", {48}, 0},        {"IZERO", {}, 0},
      {"RVADD", {40, 40, 40}, 0}, {"CXADD", {8, 8}, 8},
      {"LAND", {4, 4}, 0},        {"CHCOPY", {15, 15}, 0},
      {"GREET", {12}, 24},        {"DSPLIT", {24, 24, 48}, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<std::uint8_t>> storage;
    std::vector<velta::Argument> args;
    for (std::size_t size : c.arguments)
      if (size != 0) storage.emplace_back(size, 0);
    for (auto& s : storage) args.emplace_back(s);
    const auto r = session().call(routine(c.name).number, args, c.result_area);
    ASSERT_TRUE(r.returned) << c.name;
    EXPECT_EQ(r.status, velta::Status::kOk) << c.name;
    EXPECT_EQ(r.registers.ss, session().hand_over().host_data_segment) << c.name;
    EXPECT_EQ(r.registers.sp, stack_top() - c.result_area) << c.name;
  }
}

}  // namespace
}  // namespace samples
