// Pass: every index inside a module names something the module defines, so that
// later passes can index without checking. Modules from read_object always pass;
// modules built in memory (by asm86 or a test) may not.
#include "toolchain/link86/context.h"
#include "toolchain/omf/codes.h"

namespace toolchain::linker {

namespace {

class ModuleChecker {
 public:
  ModuleChecker(LinkContext& context, const Module& module)
      : context_(context), module_(module), object_(module.object()) {}

  void run() {
    for (const GroupDef& group : object_.groups) {
      for (int s : group.segments) segment(s, "group " + group.name);
    }
    for (const PublicDef& symbol : object_.publics) {
      if (symbol.segment != -1) segment(symbol.segment, "public " + symbol.name);
      if (symbol.group != -1) group(symbol.group, "public " + symbol.name);
    }
    for (const SegmentData& data : object_.data) {
      if (!segment(data.segment, "data")) continue;
      const SegmentDef& def = object_.segments[data.segment];
      if (data.offset + data.bytes.size() > def.length) {
        fail("data at " + hex(data.offset) + " runs past the end of segment " + def.name);
      }
      for (const Fixup& fixup : data.fixups) {
        if (fixup.offset < data.offset || fixup.offset + omf::location_width(fixup.location) >
                                              data.offset + data.bytes.size()) {
          fail("fixup at " + hex(fixup.offset) + " of segment " + def.name +
               " lies outside its data");
        }
        reference(fixup.target_kind, fixup.target_index, fixup.frame_kind, fixup.frame_index,
                  "fixup");
      }
    }
    if (object_.start) {
      reference(object_.start->target_kind, object_.start->target_index,
                object_.start->frame_kind, object_.start->frame_index, "start address");
    }
  }

 private:
  void fail(const std::string& message) { context_.error(module_.file(), "invalid object: " + message); }

  bool in_range(int index, std::size_t count, const char* kind, const std::string& what) {
    if (index >= 0 && index < static_cast<int>(count)) return true;
    fail(what + " names " + kind + " " + std::to_string(index) + ", which is not defined");
    return false;
  }
  bool segment(int index, const std::string& what) {
    return in_range(index, object_.segments.size(), "segment", what);
  }
  bool group(int index, const std::string& what) {
    return in_range(index, object_.groups.size(), "group", what);
  }
  bool external(int index, const std::string& what) {
    return in_range(index, object_.externs.size(), "external", what);
  }

  void reference(TargetKind target_kind, int target_index, FrameKind frame_kind, int frame_index,
                 const std::string& what) {
    switch (target_kind) {
      case TargetKind::kSegment: segment(target_index, what); break;
      case TargetKind::kGroup: group(target_index, what); break;
      case TargetKind::kExternal: external(target_index, what); break;
    }
    switch (frame_kind) {
      case FrameKind::kSegment: segment(frame_index, what); break;
      case FrameKind::kGroup: group(frame_index, what); break;
      case FrameKind::kExternal: external(frame_index, what); break;
      case FrameKind::kTarget:
      case FrameKind::kLocation: break;
    }
  }

  LinkContext& context_;
  const Module& module_;
  const ObjectModule& object_;
};

}  // namespace

void check_modules(LinkContext& context) {
  for (const Module& module : context.modules) ModuleChecker(context, module).run();
}

}  // namespace toolchain::linker
