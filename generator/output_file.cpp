// Opening an output file without overwriting an existing one unasked.

#include <filesystem>
#include <istream>
#include <ostream>

#include "generator.h"

namespace generator {
namespace {

// Only the first character of a reply counts; the rest is read and dropped.
constexpr std::size_t kReplyLimit = 79;

// Reads one console line, its line end dropped, keeping at most `limit`
// characters. Returns false when the line was longer; the rest of it is read
// and dropped, so it never stands in for the next answer. The end of input
// reads as an empty line.
bool read_console_line(std::istream& in, std::string& text, std::size_t limit) {
  text.clear();
  bool fits = true;
  for (;;) {
    std::istream::int_type c = in.get();
    if (c == std::istream::traits_type::eof() || c == '\n') break;
    if (text.size() < limit) {
      text.push_back(static_cast<char>(c));
    } else {
      fits = false;
    }
  }
  return fits;
}

// A file that exists but cannot be opened for reading counts as absent.
bool exists(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// A name longer than an output name buffer holds is refused, not cut: a cut
// name would be some other file.
std::string ask_new_name(Console& console) {
  std::string name;
  for (;;) {
    console.out << "ENTER NEW FILE NAME: " << std::flush;
    if (read_console_line(console.in, name, kOutputNameLimit)) return name;
    console.err << "FILE NAME TOO LONG\n";
  }
}

}  // namespace

OutputFile open_output_file(Console& console, std::string& name) {
  while (exists(name)) {
    console.out << "FILE " << name << " EXISTS, REPLACE? (Y or N) " << std::flush;
    std::string reply;
    read_console_line(console.in, reply, kReplyLimit);
    if (!reply.empty() && (reply[0] == 'Y' || reply[0] == 'y')) break;
    name = ask_new_name(console);
    if (name.empty()) return {};
  }
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) {
    console.err << "COULD NOT OPEN " << name << "\n";
    return {};
  }
  return OutputFile(file);
}

bool close_output_file(Console& console, OutputFile& file, const std::string& name) {
  if (file.close()) return true;
  console.err << "COULD NOT WRITE " << name << "\n";
  // Only a file that this run cut and could not complete is taken away; a
  // device or anything else that is not a plain file stays.
  std::error_code ignored;
  if (std::filesystem::is_regular_file(name, ignored)) std::filesystem::remove(name, ignored);
  return false;
}

}  // namespace generator
