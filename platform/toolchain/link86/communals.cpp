// Pass: room for communal variables (COMDEF). A name that some module declares communal
// and no module defines with a public gets its room here: the near ones end to end in
// segment c_common (class BSS, group DGROUP), each far one in a FAR_BSS segment of its
// own. The room comes as one more module with a public for each variable, so the passes
// after this one bind, place and map them as any other definition.
#include <algorithm>
#include <memory>
#include <set>

#include "toolchain/link86/context.h"

namespace toolchain::link86 {

namespace {

constexpr std::uint64_t kSegmentLimit = 0x10000;

struct Communal {
  std::string name;  // as first declared
  bool far = false;
  std::uint64_t bytes = 0;  // the largest declaration wins
  std::string file;         // where it was first declared
};

const char* distance(bool far) { return far ? "FAR" : "NEAR"; }

}  // namespace

void allocate_communals(LinkContext& context) {
  const auto declares = [](const Module& m) {
    return std::any_of(m.object().externs.begin(), m.object().externs.end(),
                       [](const omf::ExternDef& e) { return e.communal; });
  };
  if (std::none_of(context.modules.begin(), context.modules.end(), declares)) return;
  std::set<std::string> defined;
  for (const Module& module : context.modules)
    for (const omf::PublicDef& p : module.object().publics)
      if (!p.local) defined.insert(upper(p.name));

  std::vector<Communal> communals;
  std::map<std::string, std::size_t> by_name;
  for (const Module& module : context.modules) {
    for (const omf::ExternDef& e : module.object().externs) {
      if (!e.communal) continue;
      const std::string key = upper(e.name);
      if (defined.contains(key)) continue;
      const std::uint64_t bytes = std::uint64_t{e.element_size} * e.elements;
      const auto [at, added] = by_name.emplace(key, communals.size());
      if (added) {
        communals.push_back({e.name, e.far, bytes, module.file()});
        continue;
      }
      Communal& c = communals[at->second];
      if (c.far != e.far) {
        context.error(module.file(), "communal " + e.name + " is " + distance(e.far) + " here but " +
                                         distance(c.far) + " in " + c.file);
        continue;
      }
      c.bytes = std::max(c.bytes, bytes);
    }
  }
  if (communals.empty()) return;

  auto input = std::make_unique<LinkInput>();
  input->file_name = "(communal variables)";
  omf::ObjectModule& room = input->module;
  room.name = input->file_name;
  int near_segment = -1;
  for (const Communal& c : communals) {
    int segment;
    if (c.far) {
      segment = static_cast<int>(room.segments.size());
      room.segments.push_back({"FAR_BSS", "FAR_BSS", "", omf::Align::kParagraph, omf::Combine::kPrivate, 0, 0});
    } else {
      if (near_segment < 0) {
        near_segment = static_cast<int>(room.segments.size());
        room.segments.push_back({"c_common", "BSS", "", omf::Align::kWord, omf::Combine::kPublic, 0, 0});
        room.groups.push_back({"DGROUP", {near_segment}});
      }
      segment = near_segment;
    }
    omf::SegmentDef& s = room.segments[static_cast<std::size_t>(segment)];
    if (c.bytes > 1) s.length += s.length & 1;  // words and larger on even addresses
    if (s.length + c.bytes > kSegmentLimit) {
      context.error(c.file, "communal " + c.name + " (" + std::to_string(c.bytes) + " bytes) does not fit in " +
                                (c.far ? "a segment" : "DGROUP's 64K with the other near communals"));
      continue;
    }
    room.publics.push_back({c.name, segment, c.far ? -1 : 0, static_cast<std::uint16_t>(s.length), 0, false});
    s.length += static_cast<std::uint32_t>(c.bytes);
  }
  Module module;
  module.input = input.get();
  context.generated_inputs.push_back(std::move(input));
  context.modules.push_back(std::move(module));
}

}  // namespace toolchain::link86
