// What makes an ObjectModule sound: every index names something the module
// defines, data lies inside its segment, each fixup inside its data.
#include <cstdio>

#include "toolchain/omf/codes.h"
#include "toolchain/omf/omf.h"
#include "toolchain/omf/records.h"

namespace toolchain::omf {

namespace {

class Checker {
 public:
  explicit Checker(const ObjectModule& module) : module_(module) {}

  std::vector<std::string> run() {
    for (const SegmentDef& def : module_.segments) {
      if (def.length > 0x10000) faults_.push_back("segment " + def.name + " is longer than 64K");
    }
    for (const GroupDef& group : module_.groups) {
      for (int s : group.segments) segment(s, "group " + group.name);
    }
    for (const PublicDef& symbol : module_.publics) {
      if (symbol.segment != -1) segment(symbol.segment, "public " + symbol.name);
      if (symbol.group != -1) group(symbol.group, "public " + symbol.name);
    }
    for (const SegmentData& data : module_.data) {
      if (!segment(data.segment, "data")) continue;
      const SegmentDef& def = module_.segments[data.segment];
      if (data.offset + data.bytes.size() > def.length) {
        faults_.push_back("data at offset " + omf::hex4(data.offset) +
                          " runs past the end of segment " + def.name);
      }
      for (const Fixup& fixup : data.fixups) {
        if (fixup.offset < data.offset ||
            fixup.offset + omf::location_width(fixup.location) > data.offset + data.bytes.size()) {
          faults_.push_back("fixup at offset " + omf::hex4(fixup.offset) + " of segment " +
                            def.name + " lies outside its data");
        }
        reference(fixup.target_kind, fixup.target_index, fixup.frame_kind, fixup.frame_index,
                  "fixup");
      }
    }
    if (module_.start) {
      const StartAddress& start = *module_.start;
      reference(start.target_kind, start.target_index, start.frame_kind, start.frame_index,
                "start address");
      if (start.frame_kind == FrameKind::kLocation) {
        faults_.push_back("start address: a location frame has no meaning there");
      }
    }
    return std::move(faults_);
  }

 private:
  bool in_range(int index, std::size_t count, const char* kind, const std::string& what) {
    if (index >= 0 && index < static_cast<int>(count)) return true;
    faults_.push_back(what + " names " + kind + " " + std::to_string(index) +
                      ", which is not defined");
    return false;
  }
  bool segment(int index, const std::string& what) {
    return in_range(index, module_.segments.size(), "segment", what);
  }
  bool group(int index, const std::string& what) {
    return in_range(index, module_.groups.size(), "group", what);
  }

  void reference(TargetKind target_kind, int target_index, FrameKind frame_kind, int frame_index,
                 const std::string& what) {
    const auto named = [&](int kind, int index) {
      switch (kind) {
        case 0:
          segment(index, what);
          break;
        case 1:
          group(index, what);
          break;
        case 2:
          in_range(index, module_.externs.size(), "external", what);
          break;
        default:
          break;
      }
    };
    named(omf::target_method(target_kind), target_index);
    named(omf::frame_method(frame_kind), frame_index);
  }

  const ObjectModule& module_;
  std::vector<std::string> faults_;
};

}  // namespace

std::vector<std::string> object_faults(const ObjectModule& module) {
  return Checker(module).run();
}

}  // namespace toolchain::omf
