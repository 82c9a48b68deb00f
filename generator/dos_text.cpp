#include "dos_text.h"

#include <cstring>

namespace generator {

bool DosTextReader::open(const char* name) {
  close();
  file_ = std::fopen(name, "rb");
  if (file_ == nullptr) return false;
  // The reader keeps its own buffer; a second one in the stream would only copy.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  next_ = end_ = buffer_;
  ended_ = failed_ = false;
  return true;
}

void DosTextReader::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool DosTextReader::fill() {
  if (file_ == nullptr) return false;
  std::size_t count = std::fread(buffer_, 1, sizeof buffer_, file_);
  if (count == 0) {
    if (std::ferror(file_)) failed_ = true;
    return false;
  }
  next_ = buffer_;
  end_ = buffer_ + count;
  return true;
}

// Reached at a CR, a Ctrl-Z or an empty buffer.
int DosTextReader::get_slow() {
  if (ended_) return -1;
  if (next_ == end_ && !fill()) {
    ended_ = true;
    return -1;
  }
  unsigned char c = *next_;
  if (c == kEndOfText) {
    ended_ = true;
    return -1;
  }
  ++next_;
  if (c != '\r') return c;
  if (next_ == end_ && !fill()) {
    ended_ = true;
    return '\r';
  }
  if (*next_ != '\n') return '\r';  // a lone CR is an ordinary character
  ++next_;
  return '\n';
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    close();
    file_ = other.file_;
    failed_ = other.failed_;
    other.file_ = nullptr;
  }
  return *this;
}

void OutputFile::write(std::string_view text) {
  if (file_ == nullptr) return;
  while (!text.empty()) {
    const void* newline = std::memchr(text.data(), '\n', text.size());
    std::size_t run = newline ? static_cast<const char*>(newline) - text.data() : text.size();
    if (std::fwrite(text.data(), 1, run, file_) != run) failed_ = true;
    if (newline == nullptr) break;
    if (std::fwrite("\r\n", 1, 2, file_) != 2) failed_ = true;
    text.remove_prefix(run + 1);
  }
}

bool OutputFile::close() {
  if (file_ == nullptr) return !failed_;
  bool written = !failed_;
  if (std::fflush(file_) != 0 || std::ferror(file_)) written = false;
  if (std::fclose(file_) != 0) written = false;
  file_ = nullptr;
  failed_ = false;
  return written;
}

}  // namespace generator
