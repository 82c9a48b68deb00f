// Record-by-record text of an object file: the omfdump tool and golden tests.
// It decodes the fields itself, independently of read.cpp, so that a test of the
// writer compares against what the bytes say rather than against the reader.
#include <cstdio>
#include <sstream>

#include "toolchain/omf/omf.h"
#include "toolchain/omf/records.h"

namespace toolchain::omf {

namespace {

using omf::FieldReader;

void hex_bytes(std::ostringstream& out, std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) out << "\n    ";
    char text[4];
    std::snprintf(text, sizeof text, "%02X", bytes[i]);
    out << text << (i % 16 == 15 || i + 1 == bytes.size() ? "" : " ");
  }
}

const char* const kAlign[] = {"abs", "byte", "word", "para", "page", "dword", "4k", "?"};
const char* const kCombine[] = {"private", "?1",    "public", "?3",
                                "public4", "stack", "common", "public7"};
const char* const kLocation[] = {
    "lobyte", "offset",   "base", "pointer",   "hibyte", "loader-offset",   "?6",  "?7",
    "?8",     "offset32", "?10",  "pointer48", "?12",    "loader-offset32", "?14", "?15"};

std::string fix_text(const omf::FixData& fix) {
  std::string text = fix.frame_thread ? "frame thread " : "frame F";
  text += std::to_string(fix.frame);
  if (!fix.frame_thread && fix.frame <= 3) text.append(" ").append(std::to_string(fix.frame_datum));
  text += fix.target_thread ? ", target thread " : ", target T";
  text += std::to_string(fix.target);
  if (!fix.target_thread) text.append(" ").append(std::to_string(fix.target_datum));
  if (fix.has_displacement) text.append(", disp ").append(omf::hex4(fix.displacement));
  return text;
}

std::string without_trailing_blanks(const std::string& text) {
  std::string result;
  std::size_t line_start = 0;
  for (char c : text) {
    if (c == '\n') {
      while (result.size() > line_start && result.back() == ' ') result.pop_back();
      result += c;
      line_start = result.size();
    } else {
      result += c;
    }
  }
  return result;
}

class Dumper {
 public:
  std::string run(std::span<const std::uint8_t> bytes) {
    for (const omf::Record& record : omf::split_records(bytes)) {
      char head[48];
      std::snprintf(head, sizeof head, "%04zX %-8s", record.offset,
                    omf::type_name(record.type).c_str());
      out_ << head;
      try {
        fields(record);
      } catch (const omf::FormatError& error) {
        out_ << " <" << error.what() << ">";
        hex_bytes(out_, record.payload);
      }
      out_ << '\n';
    }
    return without_trailing_blanks(out_.str());
  }

 private:
  std::string name_at(int index) const {
    if (index == 0) return "-";
    if (index > static_cast<int>(names_.size()))
      return std::string("?").append(std::to_string(index));
    return names_[index - 1].empty() ? "\"\"" : names_[index - 1];
  }

  void fields(const omf::Record& record) {
    const bool wide = omf::is_32bit(record.type);
    FieldReader in(record.payload, wide);
    switch (omf::base_type(record.type)) {
      case omf::kTheadr:
      case omf::kLheadr:
        out_ << ' ' << in.name();
        break;
      case omf::kLnames:
      case omf::kLlnames:
        while (!in.at_end()) {
          names_.push_back(in.name());
          out_ << ' ' << names_.size() << '=' << name_at(static_cast<int>(names_.size()));
        }
        break;
      case omf::kSegdef: {
        const omf::SegdefFields s = omf::read_segdef(record.payload, wide);
        out_ << ' ' << ++segments_ << ' ' << name_at(s.name) << " class " << name_at(s.class_name)
             << " overlay " << name_at(s.overlay) << ", " << kAlign[s.align] << ' '
             << kCombine[s.combine] << ", length " << omf::hex4(s.length) << (s.big ? " big" : "");
        if (s.align == 0) out_ << ", at " << omf::hex4(s.frame);
        break;
      }
      case omf::kGrpdef:
        out_ << ' ' << name_at(in.index()) << ':';
        while (!in.at_end()) {
          const int kind = in.u8();
          out_ << ' ' << (kind == 0xFF ? "" : "?") << in.index();
        }
        break;
      case omf::kExtdef:
      case omf::kLextdef:
        while (!in.at_end()) {
          out_ << ' ' << ++externs_ << '=' << in.name();
          in.index();
        }
        break;
      case omf::kComdef:
      case omf::kLcomdef:
        while (!in.at_end()) {
          out_ << ' ' << ++externs_ << '=' << in.name();
          in.index();
          if (in.u8() == omf::kCommunalFar) {
            const std::uint32_t count = omf::read_communal_length(in);
            out_ << " far " << count << "x" << omf::read_communal_length(in);
          } else {
            out_ << " near " << omf::read_communal_length(in);
          }
        }
        break;
      case omf::kPubdef:
      case omf::kLpubdef: {
        const int group = in.index();
        const int segment = in.index();
        out_ << " group " << group << " segment " << segment;
        if (segment == 0) out_ << " frame " << omf::hex4(in.u16());
        out_ << ':';
        while (!in.at_end()) {
          out_ << ' ' << in.name() << '=';
          out_ << omf::hex4(in.word_or_dword());
          in.index();
        }
        break;
      }
      case omf::kLedata:
      case omf::kLidata: {
        const int segment = in.index();
        const std::uint32_t offset = in.word_or_dword();
        out_ << " segment " << segment << " offset " << omf::hex4(offset) << ", " << in.remaining()
             << " bytes";
        hex_bytes(out_, in.rest());
        break;
      }
      case omf::kFixupp:
        for (const omf::FixuppEntry& e : omf::read_fixupp(record.payload, wide)) {
          out_ << "\n    ";
          if (e.is_thread) {
            out_ << (e.frame_thread ? "frame" : "target") << " thread " << e.thread << " = "
                 << (e.frame_thread ? "F" : "T") << e.method << ' ' << e.datum;
          } else {
            out_ << omf::hex4(static_cast<std::uint32_t>(e.data_offset)) << ' '
                 << kLocation[e.location] << (e.segment_relative ? "" : " self-relative") << ", "
                 << fix_text(e.fix);
          }
        }
        break;
      case omf::kModend: {
        const std::uint8_t type = in.u8();
        out_ << ((type & 0x80) ? " main" : " not main");
        if ((type & 0x41) == 0x41) out_ << ", start " << fix_text(omf::read_fix_data(in));
        break;
      }
      case omf::kComent: {
        const std::uint8_t flags = in.u8();
        const std::uint8_t comment_class = in.u8();
        char text[40];
        std::snprintf(text, sizeof text, " flags %02Xh class %02Xh", flags, comment_class);
        out_ << text;
        hex_bytes(out_, in.rest());
        break;
      }
      default:
        hex_bytes(out_, in.rest());
        break;
    }
  }

  std::ostringstream out_;
  std::vector<std::string> names_;
  int segments_ = 0;
  int externs_ = 0;
};

}  // namespace

std::string dump_object(std::span<const std::uint8_t> bytes, const std::string& file_name) {
  try {
    return Dumper().run(bytes);
  } catch (const omf::FormatError& error) {
    throw OmfError(file_name, error.what());
  }
}

}  // namespace toolchain::omf
