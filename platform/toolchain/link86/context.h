// The link context that every pass reads and extends, and the passes, in order.
//
// Addresses are linear byte addresses from the start of the load module (or, for
// AT segments and absolute symbols, from 0000:0000 of memory). A segment's frame is
// its start address / 16, rounded down, so a segment that is not paragraph-aligned
// begins at a non-zero offset in its frame; a group's frame is that of its lowest
// segment.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/text.h"
#include "toolchain/link86/link86.h"

namespace toolchain::link86 {

// A 20-bit address; `absolute` addresses do not move with the load segment.
struct Address {
  std::uint32_t linear = 0;
  bool absolute = false;
};

// A frame (segment base) for offsets and segment words.
struct Frame {
  std::uint32_t paragraph = 0;
  bool absolute = false;
  std::uint32_t base() const { return paragraph * 16; }
};

// One module's part of an output segment.
struct Piece {
  int module = 0;
  int segment = 0;  // index in that module's segments
  int output = -1;  // index into LinkContext::segments (-1: could not be combined)
  std::uint32_t start = 0;
};

struct OutputSegment {
  std::string name;
  std::string class_name;
  omf::Combine combine = omf::Combine::kPrivate;
  bool absolute = false;  // an AT segment: no bytes in the image
  std::uint16_t absolute_frame = 0;
  std::vector<int> pieces;  // indices into LinkContext::pieces
  int group = -1;           // index into LinkContext::groups
  std::uint32_t start = 0;
  std::uint32_t length = 0;

  Frame frame() const { return absolute ? Frame{absolute_frame, true} : Frame{start >> 4, false}; }
};

struct OutputGroup {
  std::string name;
  std::vector<int> segments;  // output segments, in order of first mention
  Frame frame;
};

struct Symbol {
  std::string name;  // as first defined
  int module = 0;
  int public_index = 0;
  Address address;
  std::optional<Frame> frame;  // its group's frame, else its segment's
};

// One input and what the passes learned about it.
struct Module {
  const LinkInput* input = nullptr;
  std::vector<int> piece_of_segment;         // module segment -> LinkContext::pieces
  std::vector<int> output_group;             // module group -> LinkContext::groups
  std::vector<int> extern_symbol;            // module external -> LinkContext::symbols (-1: none)
  std::map<std::string, int> local_symbols;  // LPUBDEF, by upper-case name
  const std::string& file() const { return input->file_name; }
  const omf::ObjectModule& object() const { return input->module; }
};

struct LinkContext {
  LinkOptions options;
  std::vector<Module> modules;
  std::vector<Piece> pieces;
  std::vector<OutputSegment> segments;  // in layout order after lay_out
  std::vector<OutputGroup> groups;
  std::vector<Symbol> symbols;
  std::map<std::string, int> global_symbols;  // by upper-case name
  std::optional<Address> entry_address;
  std::optional<Frame> entry_frame;
  int entry_module = -1;
  std::uint32_t image_end = 0;    // end of the initialised bytes
  std::uint32_t program_end = 0;  // end of the last segment
  LinkResult result;
  std::vector<std::unique_ptr<LinkInput>> generated_inputs;  // modules the passes add

  void error(const std::string& file, const std::string& message) {
    result.errors.push_back(file + ": error: " + message);
  }
  void warning(const std::string& message) {
    result.warnings.push_back("link86: warning: " + message);
  }
  bool failed() const { return !result.errors.empty(); }
};

using format::upper;
// Addresses and sizes in messages: "004AH".
inline std::string hex(std::uint32_t value, int digits = 4) { return format::hex(value, digits, "H"); }

// The passes, in the order the driver runs them.
void check_modules(LinkContext& context);         // indices inside each module are in range
void allocate_communals(LinkContext& context);   // room for communal variables
void gather_segments(LinkContext& context);       // pieces -> output segments and groups
void resolve_symbols(LinkContext& context);       // publics, externals, duplicates
void lay_out(LinkContext& context);               // order, addresses, group frames
void place_symbols(LinkContext& context);         // addresses of publics and the entry
void copy_data(LinkContext& context);             // LEDATA bytes into the image
void apply_fixups(LinkContext& context);          // patches, relocation entries
void find_entry_and_stack(LinkContext& context);  // CS:IP and SS:SP
void write_output(LinkContext& context);          // header, relocation table, file
void write_map(LinkContext& context);             // the map text

}  // namespace toolchain::link86
