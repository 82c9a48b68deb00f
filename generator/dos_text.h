// MS-DOS text files, the same on every host: a file that is read turns CR LF
// and a lone LF into one newline and ends at a Ctrl-Z; a file that is written
// ends every line with CR LF and gets nothing appended at its close.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace generator {

class DosTextReader {
 public:
  DosTextReader() = default;
  DosTextReader(const DosTextReader&) = delete;
  DosTextReader& operator=(const DosTextReader&) = delete;
  ~DosTextReader() { close(); }

  bool open(const char* name);
  void close();

  // Reads at most `limit` characters into `out`, ending after a newline;
  // returns how many. 0 once the text has ended.
  std::size_t read_line(char* out, std::size_t limit);

  // True when a read error, not the end of the file, ended the text.
  bool failed() const { return failed_; }

 private:
  static constexpr unsigned char kEndOfText = 0x1A;  // Ctrl-Z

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

  int get_slow();
  bool fill();

  std::FILE* file_ = nullptr;
  unsigned char buffer_[1 << 16];
  const unsigned char* next_ = buffer_;
  const unsigned char* end_ = buffer_;
  bool ended_ = false;
  bool failed_ = false;
};

// A file open for writing as MS-DOS text; empty when no file is open. Keeps
// its own buffer, so that writing a short line costs no library call.
class OutputFile {
 public:
  OutputFile() = default;
  explicit OutputFile(std::FILE* file);
  OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { close(); }

  explicit operator bool() const { return file_ != nullptr; }

  // Writes `text`, which holds no line end.
  void put(std::string_view text) {
    if (file_ == nullptr) return;
    if (text.size() > kBufferSize - used_) flush();
    if (text.size() > kBufferSize) {
      if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        failed_ = true;
      }
      return;
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }

  // Ends the line: CR LF, as MS-DOS text has it.
  void end_line() { put("\r\n"); }

  // Closes the file; false when a write or the close itself failed.
  bool close();

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;

  void flush();

  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace generator
