// INT 21h file services over the mapped folder: handles (3Ch to 46h, 5Bh), folders (39h to
// 3Bh, 47h), find first / next with the disk transfer area (4Eh, 4Fh, 1Ah, 2Fh), rename
// and date (56h, 57h), and the one drive C: (0Eh, 19h). A handle is a byte of the running
// program's handle table, which the PSP locates (32h count, 34h far pointer), holding the
// index of a system file table entry or FFh when closed. Files hold bytes: nothing is
// translated, neither line ends nor Ctrl-Z.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <ctime>

#include "dos/errors.h"
#include "dos/kernel.h"
#include "dos/psp.h"
#include "dos/text.h"

namespace dos {
namespace {

using machine::physical;

// The largest file a guest may make, as on a FAT16 disk: writes beyond it write nothing,
// as on a full disk.
constexpr std::uint32_t kMaxFileSize = 0x7FFFFFFF;
constexpr std::uint16_t kDriveC = 2;    // drive numbers count from A: = 0
constexpr std::uint8_t kLastDrive = 5;  // drives A: to E: exist as far as 0Eh tells

namespace attribute {
constexpr std::uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolume = 0x08,
                       kDirectory = 0x10, kArchive = 0x20, kDevice = 0x40;
}

// IOCTL device information words (44h 00h).
std::uint16_t information_word(Device device) {
  switch (device) {
    case Device::kConsole: return 0x80D3;  // character device, console input and output
    case Device::kAux: return 0x80C0;
    case Device::kPrinter: return 0xA0C0;
    case Device::kNull: return 0x8084;
    case Device::kNone: break;
  }
  return kDriveC;  // a file on drive C:
}

std::uint8_t low(std::uint16_t value) { return static_cast<std::uint8_t>(value); }

// Guest memory at segment:offset, `count` bytes, wrapping inside the segment.
std::vector<std::uint8_t> from_guest(const machine::Machine& m, std::uint16_t segment,
                                     std::uint16_t offset, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  const std::size_t first = std::min<std::size_t>(count, 0x10000 - offset);
  m.read_bytes(physical(segment, offset), std::span(bytes).first(first));
  if (first < count) m.read_bytes(physical(segment, 0), std::span(bytes).subspan(first));
  return bytes;
}

void to_guest(machine::Machine& m, std::uint16_t segment, std::uint16_t offset,
              std::span<const std::uint8_t> bytes) {
  const std::size_t first = std::min<std::size_t>(bytes.size(), 0x10000 - offset);
  m.write_bytes(physical(segment, offset), bytes.first(first));
  if (first < bytes.size()) m.write_bytes(physical(segment, 0), bytes.subspan(first));
}

// MS-DOS time (hours, minutes, two-second units) and date (years since 1980, month, day).
std::pair<std::uint16_t, std::uint16_t> dos_date_time(std::time_t when) {
  std::tm t{};
  localtime_r(&when, &t);
  if (t.tm_year < 80) return {0, (1 << 5) | 1};  // before 1980: 1 January 1980
  const auto time = static_cast<std::uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
  const auto date = static_cast<std::uint16_t>((std::min(t.tm_year - 80, 127)) << 9 |
                                               (t.tm_mon + 1) << 5 | t.tm_mday);
  return {time, date};
}

std::time_t host_time(std::uint16_t time, std::uint16_t date) {
  std::tm t{};
  t.tm_year = 80 + (date >> 9);
  t.tm_mon = ((date >> 5) & 0xF) - 1;
  t.tm_mday = date & 0x1F;
  t.tm_hour = time >> 11;
  t.tm_min = (time >> 5) & 0x3F;
  t.tm_sec = (time & 0x1F) * 2;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

std::uint8_t attributes_of(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return attribute::kDirectory;
  return static_cast<std::uint8_t>(attribute::kArchive |
                                   ((info.st_mode & S_IWUSR) ? 0 : attribute::kReadOnly));
}

// The folder a path names, as components from the root.
std::vector<std::string> folder_components(const GuestPath& path) {
  std::vector<std::string> parts = path.folders;
  if (!path.name.empty()) parts.push_back(path.name);
  return parts;
}

}  // namespace

// --- handles -----------------------------------------------------------------------

std::uint16_t Kernel::handle_count(std::uint16_t psp) const {
  return std::min<std::uint16_t>(machine_->read_word(psp, offsetof(format::Psp, handle_count)), 0xFF);
}

std::uint32_t Kernel::handle_slot(std::uint16_t psp, std::uint16_t handle) const {
  constexpr auto kTable = static_cast<std::uint16_t>(offsetof(format::Psp, handle_table));
  const std::uint16_t offset = machine_->read_word(psp, kTable);
  const std::uint16_t segment = machine_->read_word(psp, kTable + 2);
  return physical(segment, static_cast<std::uint16_t>(offset + handle));
}

std::optional<std::uint8_t> Kernel::open_entry(std::uint16_t handle) const {
  if (handle >= handle_count(current_psp_)) return std::nullopt;
  const std::uint8_t index = machine_->read_byte(handle_slot(current_psp_, handle));
  if (index == kClosedHandle || !files_.in_use(index)) return std::nullopt;
  return index;
}

std::optional<std::uint16_t> Kernel::free_handle() const {
  for (std::uint16_t h = 0; h < handle_count(current_psp_); ++h) {
    if (machine_->read_byte(handle_slot(current_psp_, h)) == kClosedHandle) return h;
  }
  return std::nullopt;
}

void Kernel::give_handle(OpenFile file) {
  const std::optional<std::uint16_t> handle = free_handle();
  if (!handle) return fail(error::kTooManyOpenFiles);
  const std::optional<std::uint8_t> index = files_.add(std::move(file));
  if (!index) return fail(error::kTooManyOpenFiles);
  machine_->write_byte(handle_slot(current_psp_, *handle), *index);
  machine_->registers().ax = *handle;
  set_carry(false);
}

void Kernel::inherit_handles(std::uint16_t parent, std::array<std::uint8_t, kHandleCount>& table) {
  for (std::uint16_t h = 0; h < kHandleCount; ++h) {
    const std::uint8_t index =
        h < handle_count(parent) ? machine_->read_byte(handle_slot(parent, h)) : kClosedHandle;
    const bool inherited = index != kClosedHandle && files_.in_use(index) &&
                           (files_.at(index).mode & open_mode::kPrivate) == 0;
    table[h] = inherited ? index : kClosedHandle;
    if (inherited) files_.retain(index);
  }
}

void Kernel::close_handles(std::uint16_t psp) {
  for (std::uint16_t h = 0; h < handle_count(psp); ++h) {
    const std::uint32_t slot = handle_slot(psp, h);
    const std::uint8_t index = machine_->read_byte(slot);
    if (index == kClosedHandle) continue;
    files_.release(index);
    machine_->write_byte(slot, kClosedHandle);
  }
}

// --- paths ---------------------------------------------------------------------------

GuestPath Kernel::guest_path(std::uint16_t segment, std::uint16_t offset, bool wildcards) {
  std::string text;
  for (std::uint16_t i = 0; i <= kMaxGuestPath; ++i) {
    const std::uint8_t c = machine_->read_byte(physical(segment, static_cast<std::uint16_t>(offset + i)));
    if (c == 0) return parse_guest_path(text, current_directory_, wildcards);
    text.push_back(static_cast<char>(c));
  }
  GuestPath too_long;
  too_long.error = error::kPathNotFound;
  return too_long;
}

void Kernel::refuse(const FolderAnswer& answer) {
  if (!answer.refusal.empty()) diagnose(answer.refusal);
  fail(answer.error);
}

bool Kernel::path_usable(const GuestPath& path) {
  if (path.error != 0) {
    if (path.leaves_root) diagnose("refused a path that climbs above C:\\");
    fail(path.error);
    return false;
  }
  if (!folder_) {
    fail(error::kPathNotFound);
    return false;
  }
  return true;
}

// --- 3Ch 3Dh 5Bh: create and open ----------------------------------------------------

void Kernel::open_device(Device device, std::uint8_t mode, const GuestPath& path) {
  OpenFile file;
  file.device = device;
  file.mode = mode;
  file.dos_path = path.name;
  give_handle(std::move(file));
}

void Kernel::open_folder_file(FolderAnswer answer, std::uint8_t mode, const GuestPath& path) {
  if (!answer) return refuse(answer);
  if (files_.conflicts(answer.info.st_dev, answer.info.st_ino, mode)) {
    return fail(error::kSharingViolation);
  }
  OpenFile file;
  file.file = std::move(answer.descriptor);
  file.mode = mode;
  file.host_device = answer.info.st_dev;
  file.host_inode = answer.info.st_ino;
  file.dos_path = path.dos_path();
  give_handle(std::move(file));
}

void Kernel::create_file(bool must_be_new) {
  machine::Registers& r = machine_->registers();
  const GuestPath path = guest_path(r.ds, r.dx, false);
  if (!path_usable(path)) return;
  if (r.cx & (attribute::kVolume | attribute::kDirectory)) return fail(error::kAccessDenied);
  if (const Device device = device_named(path.name); device != Device::kNone) {
    if (must_be_new) return fail(error::kFileExists);
    return open_device(device, open_mode::kReadWrite, path);
  }
  if (!free_handle()) return fail(error::kTooManyOpenFiles);
  FolderAnswer answer = folder_->create_file(path, must_be_new);
  if (answer && (r.cx & attribute::kReadOnly)) {
    ::fchmod(answer.descriptor.get(), answer.info.st_mode & 07555);
  }
  open_folder_file(std::move(answer), open_mode::kReadWrite, path);
}

void Kernel::open_file() {
  machine::Registers& r = machine_->registers();
  const std::uint8_t mode = low(r.ax);
  const std::uint8_t sharing = (mode >> open_mode::kSharingShift) & 7;
  if ((mode & open_mode::kAccessMask) > open_mode::kReadWrite || sharing > open_mode::kDenyNone ||
      (mode & 0x08) != 0) {
    return fail(error::kInvalidAccess);
  }
  const GuestPath path = guest_path(r.ds, r.dx, false);
  if (!path_usable(path)) return;
  if (const Device device = device_named(path.name); device != Device::kNone) {
    return open_device(device, mode, path);
  }
  if (path.name.empty()) return fail(error::kFileNotFound);
  if (!free_handle()) return fail(error::kTooManyOpenFiles);
  const std::uint8_t access = mode & open_mode::kAccessMask;
  const std::string dos_path = path.dos_path();
  if (!probe_refusal_.empty()) settle_refused_probe(access == open_mode::kRead ? &dos_path : nullptr);
  FolderAnswer answer = folder_->open_file(path, access != open_mode::kRead);
  if (!answer && access == open_mode::kReadWrite && !answer.refusal.empty()) {
    probe_path_ = dos_path;
    probe_refusal_ = std::move(answer.refusal);
    return fail(answer.error);
  }
  open_folder_file(std::move(answer), mode, path);
}

void Kernel::settle_refused_probe(const std::string* read_open_of) {
  if (read_open_of == nullptr || *read_open_of != probe_path_) diagnose(probe_refusal_);
  probe_path_.clear();
  probe_refusal_.clear();
}

// --- 3Eh 3Fh 40h 42h 45h 46h 57h: on a handle ------------------------------------------

void Kernel::close_file() {
  machine::Registers& r = machine_->registers();
  const std::optional<std::uint8_t> index = open_entry(r.bx);
  if (!index) return fail(error::kInvalidHandle);
  machine_->write_byte(handle_slot(current_psp_, r.bx), kClosedHandle);
  files_.release(*index);
  set_carry(false);
}

void Kernel::read_file() {
  machine::Registers& r = machine_->registers();
  const std::optional<std::uint8_t> index = open_entry(r.bx);
  if (!index) return fail(error::kInvalidHandle);
  OpenFile& file = files_.at(*index);
  if (!file.readable()) return fail(error::kAccessDenied);
  std::vector<std::uint8_t> bytes(r.cx);
  std::size_t got = 0;
  switch (file.device) {
    case Device::kConsole:
      if (options_.standard_input && !bytes.empty()) got = options_.standard_input(bytes);
      break;
    case Device::kNone:
      while (got < bytes.size()) {
        const ssize_t n = ::pread(file.file.get(), bytes.data() + got, bytes.size() - got,
                                  static_cast<off_t>(file.position) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(error::kAccessDenied);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
      }
      file.position += static_cast<std::uint32_t>(got);
      break;
    default:  // AUX, PRN and NUL have nothing to give
      break;
  }
  charge(got);
  to_guest(*machine_, r.ds, r.dx, std::span(bytes).first(got));
  r.ax = static_cast<std::uint16_t>(got);
  set_carry(false);
}

Kernel::Written Kernel::write_entry(std::uint8_t index, std::uint16_t handle,
                                    std::span<const std::uint8_t> bytes) {
  OpenFile& file = files_.at(index);
  if (!file.writable()) return {.error = error::kAccessDenied};
  charge(bytes.size());
  switch (file.device) {
    case Device::kConsole: {
      const OutputSink& sink = handle == 2 ? options_.standard_error : options_.standard_output;
      if (sink && !bytes.empty()) {
        sink(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      }
      return {.count = bytes.size()};
    }
    case Device::kNull:
      return {.count = bytes.size()};
    case Device::kAux:
    case Device::kPrinter:
      // They lead nowhere here; refusing keeps the program from losing output quietly.
      diagnose(format("INT 21h: handle %u leads to %s, a device this DOS does not have", handle,
                      file.device == Device::kAux ? "AUX" : "PRN"));
      return {.error = error::kAccessDenied};
    case Device::kNone:
      break;
  }
  if (bytes.empty()) {  // a write of nothing sets the file's size to the position
    if (::ftruncate(file.file.get(), file.position) != 0) return {.error = error::kAccessDenied};
    return {};
  }
  const std::uint32_t room = file.position < kMaxFileSize ? kMaxFileSize - file.position : 0;
  const std::size_t wanted = std::min<std::size_t>(bytes.size(), room);
  std::size_t put = 0;
  while (put < wanted) {
    const ssize_t n = ::pwrite(file.file.get(), bytes.data() + put, wanted - put,
                               static_cast<off_t>(file.position) + static_cast<off_t>(put));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a full disk: fewer bytes than asked, and no error
    put += static_cast<std::size_t>(n);
  }
  file.position += static_cast<std::uint32_t>(put);
  return {.count = put};
}

void Kernel::write_file() {
  machine::Registers& r = machine_->registers();
  const std::optional<std::uint8_t> index = open_entry(r.bx);
  if (!index) return fail(error::kInvalidHandle);
  const std::vector<std::uint8_t> bytes = from_guest(*machine_, r.ds, r.dx, r.cx);
  const Written written = write_entry(*index, r.bx, bytes);
  if (written.error != 0) return fail(written.error);
  r.ax = static_cast<std::uint16_t>(written.count);
  set_carry(false);
}

void Kernel::write_standard_output(std::span<const std::uint8_t> bytes) {
  if (const std::optional<std::uint8_t> index = open_entry(1)) write_entry(*index, 1, bytes);
}

void Kernel::seek_file() {
  machine::Registers& r = machine_->registers();
  if (low(r.ax) > 2) return fail(error::kInvalidFunction);
  const std::optional<std::uint8_t> index = open_entry(r.bx);
  if (!index) return fail(error::kInvalidHandle);
  OpenFile& file = files_.at(*index);
  std::uint32_t position = 0;  // a device has no position
  if (file.device == Device::kNone) {
    std::uint32_t base = 0;
    if (low(r.ax) == 1) base = file.position;
    if (low(r.ax) == 2) {
      struct stat info {};
      if (::fstat(file.file.get(), &info) != 0) return fail(error::kAccessDenied);
      base = static_cast<std::uint32_t>(info.st_size);
    }
    // The distance is signed; a position before the start wraps, as MS-DOS lets it.
    position = base + (std::uint32_t{r.cx} << 16 | r.dx);
    file.position = position;
  }
  r.dx = static_cast<std::uint16_t>(position >> 16);
  r.ax = static_cast<std::uint16_t>(position);
  set_carry(false);
}

void Kernel::duplicate_handle() {
  machine::Registers& r = machine_->registers();
  const std::optional<std::uint8_t> index = open_entry(r.bx);
  if (!index) return fail(error::kInvalidHandle);
  const std::optional<std::uint16_t> handle = free_handle();
  if (!handle) return fail(error::kTooManyOpenFiles);
  files_.retain(*index);
  machine_->write_byte(handle_slot(current_psp_, *handle), *index);
  r.ax = *handle;
  set_carry(false);
}

void Kernel::force_duplicate_handle() {
  machine::Registers& r = machine_->registers();
  const std::optional<std::uint8_t> index = open_entry(r.bx);
  if (!index || r.cx >= handle_count(current_psp_)) return fail(error::kInvalidHandle);
  if (r.cx != r.bx) {
    if (const std::optional<std::uint8_t> old = open_entry(r.cx)) files_.release(*old);
    files_.retain(*index);
    machine_->write_byte(handle_slot(current_psp_, r.cx), *index);
  }
  set_carry(false);
}

void Kernel::device_information() {
  machine::Registers& r = machine_->registers();
  const std::optional<std::uint8_t> index = open_entry(r.bx);
  if (!index) return fail(error::kInvalidHandle);
  r.dx = information_word(files_.at(*index).device);
  r.ax = r.dx;
  set_carry(false);
}

void Kernel::file_date_time() {
  machine::Registers& r = machine_->registers();
  if (low(r.ax) > 1) return fail(error::kInvalidFunction);
  const std::optional<std::uint8_t> index = open_entry(r.bx);
  if (!index) return fail(error::kInvalidHandle);
  OpenFile& file = files_.at(*index);
  if (low(r.ax) == 0) {
    struct stat info {};
    std::time_t when = std::time(nullptr);
    if (file.device == Device::kNone && ::fstat(file.file.get(), &info) == 0) when = info.st_mtime;
    const auto [time, date] = dos_date_time(when);
    r.cx = time;
    r.dx = date;
    return set_carry(false);
  }
  if (file.device == Device::kNone) {
    if (!folder_ || !folder_->writable()) {
      diagnose("refused to change the date of " + file.dos_path + ": the folder is mapped read-only");
      return fail(error::kAccessDenied);
    }
    const std::time_t when = host_time(r.cx, r.dx);
    const timespec times[2] = {{when, 0}, {when, 0}};
    if (::futimens(file.file.get(), times) != 0) return fail(error::kAccessDenied);
  }
  set_carry(false);
}

// --- 39h 3Ah 3Bh 41h 43h 47h 56h: by name ----------------------------------------------

void Kernel::delete_file() {
  machine::Registers& r = machine_->registers();
  const GuestPath path = guest_path(r.ds, r.dx, false);
  if (!path_usable(path)) return;
  if (device_named(path.name) != Device::kNone) return fail(error::kAccessDenied);
  if (path.name.empty()) return fail(error::kFileNotFound);
  const FolderAnswer answer = folder_->remove_file(path);
  if (!answer) return refuse(answer);
  set_carry(false);
}

void Kernel::file_attributes() {
  machine::Registers& r = machine_->registers();
  if (low(r.ax) > 1) return fail(error::kInvalidFunction);
  const GuestPath path = guest_path(r.ds, r.dx, false);
  if (!path_usable(path)) return;
  if (device_named(path.name) != Device::kNone) return fail(error::kFileNotFound);
  if (low(r.ax) == 0) {
    const FolderAnswer answer = folder_->attributes(path);
    if (!answer) return refuse(answer);
    r.cx = attributes_of(answer.info);
    return set_carry(false);
  }
  if (r.cx & ~(attribute::kReadOnly | attribute::kHidden | attribute::kSystem | attribute::kArchive)) {
    return fail(error::kAccessDenied);
  }
  const FolderAnswer answer = folder_->set_read_only(path, (r.cx & attribute::kReadOnly) != 0);
  if (!answer) return refuse(answer);
  set_carry(false);
}

void Kernel::change_folder(std::uint8_t function) {
  machine::Registers& r = machine_->registers();
  const GuestPath path = guest_path(r.ds, r.dx, false);
  if (!path_usable(path)) return;
  if (device_named(path.name) != Device::kNone) return fail(error::kPathNotFound);
  FolderAnswer answer;
  switch (function) {
    case 0x39:
      answer = folder_->make_folder(path);
      break;
    case 0x3A:
      if (path.name.empty()) return fail(error::kPathNotFound);
      if (folder_components(path) == current_directory_) return fail(error::kCurrentDirectory);
      answer = folder_->remove_folder(path);
      break;
    case 0x3B:
      answer = folder_->open_folder(folder_components(path));
      if (answer) current_directory_ = folder_components(path);
      break;
  }
  if (!answer) return refuse(answer);
  set_carry(false);
}

void Kernel::get_current_folder() {
  machine::Registers& r = machine_->registers();
  const std::uint8_t drive = low(r.dx);
  if (drive != 0 && drive != kDriveC + 1) return fail(error::kInvalidDrive);
  std::string text;
  for (const std::string& part : current_directory_) {
    if (!text.empty()) text += '\\';
    text += part;
  }
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  to_guest(*machine_, r.ds, r.si, bytes);
  r.ax = 0x0100;
  set_carry(false);
}

void Kernel::rename_file() {
  machine::Registers& r = machine_->registers();
  const GuestPath from = guest_path(r.ds, r.dx, false);
  if (!path_usable(from)) return;
  const GuestPath to = guest_path(r.es, r.di, false);
  if (!path_usable(to)) return;
  if (device_named(from.name) != Device::kNone || device_named(to.name) != Device::kNone) {
    return fail(error::kAccessDenied);
  }
  if (from.name.empty()) return fail(error::kFileNotFound);
  const FolderAnswer answer = folder_->rename(from, to);
  if (!answer) return refuse(answer);
  set_carry(false);
}

// --- 4Eh 4Fh: find first and next, with the state in the DTA ----------------------------
//
// The DTA's first 21 bytes, which MS-DOS reserves for the search, hold here: 00h the
// drive, 01h the pattern in 11-character form, 0Ch the attributes asked for, 0Dh the
// search slot, 0Eh the next entry's index (word), 10h the slot's serial (word). A slot
// keeps the folder's entries as they were at find first.

void Kernel::find_first() {
  machine::Registers& r = machine_->registers();
  const GuestPath path = guest_path(r.ds, r.dx, true);
  if (!path_usable(path)) return;
  const std::uint8_t wanted = low(r.cx);
  if (path.name.empty()) return fail(error::kNoMoreFiles);
  Search search;
  if (const Device device = device_named(path.name);
      device != Device::kNone && path.name.find_first_of("?*") == std::string::npos) {
    const auto [time, date] = dos_date_time(std::time(nullptr));
    search.entries.push_back({path.name.substr(0, path.name.find('.')), attribute::kDevice, time,
                              date, 0});
  } else {
    std::uint16_t listed = 0;
    const std::vector<FolderEntry> entries = folder_->list(path.folders, listed);
    if (listed != 0) return fail(listed);
    charge(entries.size() * 64);
    if (!path.folders.empty()) {
      const auto [time, date] = dos_date_time(std::time(nullptr));
      for (const char* dots : {".", ".."}) {
        search.entries.push_back({dots, attribute::kDirectory, time, date, 0});
      }
    }
    for (const FolderEntry& entry : entries) {
      const auto [time, date] = dos_date_time(entry.info.st_mtime);
      const std::uint32_t size = S_ISDIR(entry.info.st_mode)
                                     ? 0
                                     : static_cast<std::uint32_t>(std::min<off_t>(
                                           entry.info.st_size, kMaxFileSize));
      search.entries.push_back({entry.guest_name, attributes_of(entry.info), time, date, size});
    }
  }
  search.pattern = fcb_form(path.name);
  search.attributes = wanted;
  if (++search_serial_ == 0) ++search_serial_;
  search.serial = search_serial_;
  const std::uint8_t slot = next_search_;
  next_search_ = static_cast<std::uint8_t>((next_search_ + 1) % searches_.size());
  searches_[slot] = std::move(search);
  const machine::FarAddress dta = dta_;
  machine_->write_byte(dta.linear(), kDriveC + 1);
  for (std::uint16_t i = 0; i < 11; ++i) {
    machine_->write_byte(physical(dta.segment, static_cast<std::uint16_t>(dta.offset + 1 + i)),
                         static_cast<std::uint8_t>(searches_[slot].pattern[i]));
  }
  machine_->write_byte(physical(dta.segment, static_cast<std::uint16_t>(dta.offset + 0x0C)), wanted);
  machine_->write_byte(physical(dta.segment, static_cast<std::uint16_t>(dta.offset + 0x0D)), slot);
  machine_->write_word(dta.segment, static_cast<std::uint16_t>(dta.offset + 0x0E), 0);
  machine_->write_word(dta.segment, static_cast<std::uint16_t>(dta.offset + 0x10),
                       searches_[slot].serial);
  find_next();
}

void Kernel::find_next() {
  const machine::FarAddress dta = dta_;
  auto at = [&](std::uint16_t offset) {
    return physical(dta.segment, static_cast<std::uint16_t>(dta.offset + offset));
  };
  const std::uint8_t slot = machine_->read_byte(at(0x0D));
  const std::uint16_t serial = machine_->read_word(dta.segment, static_cast<std::uint16_t>(dta.offset + 0x10));
  if (slot >= searches_.size() || searches_[slot].serial != serial || serial == 0) {
    return fail(error::kNoMoreFiles);
  }
  const Search& search = searches_[slot];
  std::uint16_t next = machine_->read_word(dta.segment, static_cast<std::uint16_t>(dta.offset + 0x0E));
  // Normal files always; hidden, system and folders when asked for.
  const std::uint8_t allowed = static_cast<std::uint8_t>(
      (search.attributes & (attribute::kHidden | attribute::kSystem | attribute::kDirectory)) |
      attribute::kReadOnly | attribute::kArchive | attribute::kDevice);
  while (next < search.entries.size()) {
    const Search::Entry& entry = search.entries[next++];
    if ((entry.attributes & ~allowed) != 0) continue;
    if (search.attributes == attribute::kVolume) continue;  // this drive has no label
    if (!matches(search.pattern, fcb_form(entry.name))) continue;
    machine_->write_word(dta.segment, static_cast<std::uint16_t>(dta.offset + 0x0E), next);
    machine_->write_byte(at(0x15), entry.attributes);
    machine_->write_word(dta.segment, static_cast<std::uint16_t>(dta.offset + 0x16), entry.time);
    machine_->write_word(dta.segment, static_cast<std::uint16_t>(dta.offset + 0x18), entry.date);
    machine_->write_word(dta.segment, static_cast<std::uint16_t>(dta.offset + 0x1A),
                         static_cast<std::uint16_t>(entry.size));
    machine_->write_word(dta.segment, static_cast<std::uint16_t>(dta.offset + 0x1C),
                         static_cast<std::uint16_t>(entry.size >> 16));
    for (std::uint16_t i = 0; i < 13; ++i) {
      const char c = i < entry.name.size() ? entry.name[i] : '\0';
      machine_->write_byte(at(static_cast<std::uint16_t>(0x1E + i)), static_cast<std::uint8_t>(c));
    }
    return set_carry(false);
  }
  machine_->write_word(dta.segment, static_cast<std::uint16_t>(dta.offset + 0x0E), next);
  fail(error::kNoMoreFiles);
}

// --- the dispatcher's share -------------------------------------------------------------

bool Kernel::file_service(std::uint8_t function) {
  machine::Registers& r = machine_->registers();
  switch (function) {
    case 0x0E:  // select drive: there is only C:, which stays selected
      r.ax = static_cast<std::uint16_t>((r.ax & 0xFF00) | kLastDrive);
      return true;
    case 0x19:
      r.ax = static_cast<std::uint16_t>((r.ax & 0xFF00) | kDriveC);
      return true;
    case 0x1A:
      dta_ = {r.dx, r.ds};
      return true;
    case 0x2F:
      r.bx = dta_.offset;
      r.es = dta_.segment;
      return true;
    case 0x39:
    case 0x3A:
    case 0x3B:
      change_folder(function);
      return true;
    case 0x3C:
      create_file(false);
      return true;
    case 0x3D:
      open_file();
      return true;
    case 0x3E:
      close_file();
      return true;
    case 0x3F:
      read_file();
      return true;
    case 0x40:
      write_file();
      return true;
    case 0x41:
      delete_file();
      return true;
    case 0x42:
      seek_file();
      return true;
    case 0x43:
      file_attributes();
      return true;
    case 0x45:
      duplicate_handle();
      return true;
    case 0x46:
      force_duplicate_handle();
      return true;
    case 0x47:
      get_current_folder();
      return true;
    case 0x4E:
      find_first();
      return true;
    case 0x4F:
      find_next();
      return true;
    case 0x56:
      rename_file();
      return true;
    case 0x57:
      file_date_time();
      return true;
    case 0x5B:
      create_file(true);
      return true;
    default:
      return false;
  }
}

}  // namespace dos
