#include "dos_text.h"

#include <algorithm>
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

std::size_t DosTextReader::read_line(char* out, std::size_t limit) {
  std::size_t count = 0;
  while (count < limit) {
    // Ordinary characters straight from the buffer, through local pointers
    // that the stores into `out` cannot disturb.
    const unsigned char* p = next_;
    const unsigned char* stop = p + std::min<std::size_t>(end_ - p, limit - count);
    while (p < stop && *p != '\n' && *p != '\r' && *p != kEndOfText) out[count++] = static_cast<char>(*p++);
    next_ = p;
    if (count == limit) break;
    int c = get();  // a newline, a CR, the end of the text or of the buffer
    if (c < 0) break;
    out[count++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  return count;
}

OutputFile::OutputFile(std::FILE* file) : file_(file), buffer_(new char[kBufferSize]) {
  // Whole buffers go to the stream, which needs none of its own.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    close();
    file_ = std::exchange(other.file_, nullptr);
    buffer_ = std::move(other.buffer_);
    used_ = std::exchange(other.used_, 0);
    failed_ = std::exchange(other.failed_, false);
  }
  return *this;
}

void OutputFile::flush() {
  if (file_ != nullptr && used_ > 0 && std::fwrite(buffer_.get(), 1, used_, file_) != used_) failed_ = true;
  used_ = 0;
}

bool OutputFile::close() {
  if (file_ == nullptr) return !failed_;
  flush();
  bool written = !failed_;
  if (std::fflush(file_) != 0 || std::ferror(file_)) written = false;
  if (std::fclose(file_) != 0) written = false;
  file_ = nullptr;
  failed_ = false;
  return written;
}

}  // namespace generator
