// MS-DOS text files, the same on every host: a file that is read turns CR LF
// and a lone LF into one newline and ends at a Ctrl-Z; a file that is written
// gets CR LF for every newline and nothing appended at its close.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace generator {

class DosTextReader {
 public:
  DosTextReader() = default;
  DosTextReader(const DosTextReader&) = delete;
  DosTextReader& operator=(const DosTextReader&) = delete;
  ~DosTextReader() { close(); }

  bool open(const char* name);
  void close();

  // The next character of the text, or -1 once the text has ended: at the end
  // of the file, at a Ctrl-Z, or at a read error.
  int get() {
    if (next_ < end_) {
      unsigned char c = *next_;
      if (c != '\r' && c != kEndOfText) {
        ++next_;
        return c;
      }
    }
    return get_slow();
  }

  // True when a read error, not the end of the file, ended the text.
  bool failed() const { return failed_; }

 private:
  static constexpr unsigned char kEndOfText = 0x1A;  // Ctrl-Z

  int get_slow();
  bool fill();

  std::FILE* file_ = nullptr;
  unsigned char buffer_[1 << 16];
  const unsigned char* next_ = buffer_;
  const unsigned char* end_ = buffer_;
  bool ended_ = false;
  bool failed_ = false;
};

// A file open for writing as MS-DOS text; empty when no file is open.
class OutputFile {
 public:
  OutputFile() = default;
  explicit OutputFile(std::FILE* file) : file_(file) {}
  OutputFile(OutputFile&& other) noexcept : file_(other.file_), failed_(other.failed_) {
    other.file_ = nullptr;
  }
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { close(); }

  explicit operator bool() const { return file_ != nullptr; }

  // Writes `text` with every "\n" as CR LF.
  void write(std::string_view text);

  // Closes the file; false when a write or the close itself failed.
  bool close();

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace generator
