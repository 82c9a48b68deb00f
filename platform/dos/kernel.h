// The inside of the DOS model: guest memory layout, processes, loading and termination,
// and the INT 21h dispatcher. `Dos` (dos.h) is its public face.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/arena.h"
#include "dos/dos.h"
#include "dos/file_table.h"
#include "dos/folder.h"
#include "dos/names.h"
#include "dos/psp.h"
#include "machine/machine.h"

namespace dos {

// Guest memory below the arena. The DOS segment holds one byte per entry point:
//   0000h IRET  every vector without a service of its own points here
//   0001h IRET  INT 20h entry (a native trap)
//   0002h IRET  INT 21h entry (a native trap); the IRET returns from the service
//   0003h RETF  target of the CP/M-style far call at PSP:0005h, which does nothing
//   0004h IRET  INT 0 entry (a native trap): divide overflow, for programs without a handler
inline constexpr std::uint16_t kDosSegment = 0x0060;
inline constexpr machine::FarAddress kIretStub{0x0000, kDosSegment};
inline constexpr machine::FarAddress kInt20Entry{0x0001, kDosSegment};
inline constexpr machine::FarAddress kInt21Entry{0x0002, kDosSegment};
inline constexpr machine::FarAddress kCpmEntry{0x0003, kDosSegment};
inline constexpr machine::FarAddress kDivideEntry{0x0004, kDosSegment};
inline constexpr std::uint16_t kFirstMcb = 0x0070;

class Kernel {
 public:
  Kernel(machine::Machine& machine, Options options);

  machine::Machine& machine() { return *machine_; }
  std::optional<NativeParent> create_native_parent(std::uint16_t paragraphs);
  ExecResult exec(const NativeParent& parent, const ExecRequest& request);
  using Deadline = std::chrono::steady_clock::time_point;
  RunResult run(std::uint64_t budget, std::optional<Deadline> deadline);
  std::uint16_t current_psp() const { return current_psp_; }
  std::vector<MemoryBlock> memory_blocks() const { return arena_.blocks(); }

 private:
  // A program started by EXEC that has not ended, with what its parent resumes with.
  struct Process {
    std::uint16_t psp = 0;
    std::uint16_t parent_psp = 0;
    bool native_parent = false;
    machine::Registers parent_registers;  // CS:IP is replaced by the terminate address
    machine::FarAddress parent_dta;
  };

  // A find first / find next in progress: the folder's entries when it began.
  struct Search {
    struct Entry {
      std::string name;
      std::uint8_t attributes = 0;
      std::uint16_t time = 0, date = 0;
      std::uint32_t size = 0;
    };
    std::vector<Entry> entries;
    std::array<char, 11> pattern{};
    std::uint8_t attributes = 0;
    std::uint16_t serial = 0;
  };

  struct LoadRequest {
    std::span<const std::uint8_t> file;
    std::string_view path;
    std::array<std::uint8_t, 128> tail{};
    std::uint16_t parent_psp = 0;
    std::uint16_t environment_source = 0;
    machine::FarAddress terminate;
  };
  struct Loaded {
    std::uint16_t error = 0;  // MS-DOS error code
    std::string message;
    std::uint16_t psp = 0;
    machine::FarAddress entry;
    machine::FarAddress stack;
  };

  enum class Outcome { kResume, kChildExited };

  // Inline: with run, one function between the caller and the machine.
  [[gnu::always_inline]] inline RunResult run_until_stop(std::uint64_t budget,
                                                         std::optional<Deadline> deadline);
  Outcome divide_overflow();
  // Repeated diagnostics are held back and counted; this says how many there were.
  void fold_diagnostics();

  void lay_out_low_memory();
  Loaded load(const LoadRequest& request);
  void enter_child(const Loaded& loaded);
  // Ends the running program; kChildExited when its parent is native.
  Outcome terminate(std::uint8_t code, Termination how);
  Outcome ended_to_native_parent(std::uint8_t code, Termination how);

  // INT 21h, with the registers as the guest left them and the interrupt frame at SS:SP.
  Outcome int21();
  // The flags that the IRET will restore, in the frame at SS:SP.
  void set_frame_flag(std::uint16_t mask, bool on);
  void set_carry(bool on);
  void fail(std::uint16_t code);
  void unsupported(std::uint16_t function, bool has_subfunction);
  void put_character(std::uint8_t c);  // AL = the character, as functions 02h and 06h leave it
  void print_dollar_string();
  void exec_from_guest();
  void diagnose(std::string_view message);
  // A program that may write a file opens it for reading and writing and, refused,
  // opens it for reading: that refusal is a question, not a failed change. It is held
  // back until the next service, and dropped when that is the same open for reading.
  void settle_refused_probe(const std::string* read_open_of = nullptr);
  // Host work done by a service, counted against the run's instruction budget.
  void charge(std::uint64_t work) { service_work_ += work; }

  // File services (file_services.cpp); false when `function` is not one of them.
  bool file_service(std::uint8_t function);
  std::uint16_t handle_count(std::uint16_t psp) const;
  std::uint32_t handle_slot(std::uint16_t psp, std::uint16_t handle) const;  // its byte
  std::optional<std::uint8_t> open_entry(std::uint16_t handle) const;       // of the running program
  std::optional<std::uint16_t> free_handle() const;
  void give_handle(OpenFile file);
  // Writes where the entry leads (handle 2 picks the error stream of CON): the count
  // written, or an MS-DOS error code.
  struct Written {
    std::uint16_t error = 0;
    std::size_t count = 0;
  };
  Written write_entry(std::uint8_t index, std::uint16_t handle, std::span<const std::uint8_t> bytes);
  // Functions 02h, 06h and 09h write through handle 1, wherever it leads.
  void write_standard_output(std::span<const std::uint8_t> bytes);
  void inherit_handles(std::uint16_t parent, std::array<std::uint8_t, kHandleCount>& table);
  void close_handles(std::uint16_t psp);
  GuestPath guest_path(std::uint16_t segment, std::uint16_t offset, bool wildcards);
  bool path_usable(const GuestPath& path);
  void refuse(const FolderAnswer& answer);
  void open_device(Device device, std::uint8_t mode, const GuestPath& path);
  void open_folder_file(FolderAnswer answer, std::uint8_t mode, const GuestPath& path);
  void create_file(bool must_be_new);
  void open_file();
  void close_file();
  void read_file();
  void write_file();
  void seek_file();
  void duplicate_handle();
  void force_duplicate_handle();
  void device_information();
  void file_date_time();
  void delete_file();
  void file_attributes();
  void change_folder(std::uint8_t function);
  void get_current_folder();
  void rename_file();
  void find_first();
  void find_next();

  machine::Machine* machine_;
  Options options_;
  Arena arena_;
  std::uint16_t current_psp_ = 0;
  std::vector<Process> processes_;
  std::set<std::uint16_t> native_parents_;
  std::uint16_t return_code_ = 0;            // what INT 21h 4Dh reports next
  RunResult last_exit_;                      // filled by terminate for a native parent's child
  std::set<std::uint16_t> reported_;         // unsupported functions, already diagnosed
  std::string last_diagnostic_;              // and how often it came again since
  std::string probe_path_, probe_refusal_;   // a refused open for reading and writing
  std::uint64_t repeats_ = 0;
  std::uint64_t service_work_ = 0;           // charged since the last service began
  std::optional<Folder> folder_;
  FileTable files_;
  std::vector<std::string> current_directory_;  // of drive C:, from the root
  machine::FarAddress dta_;
  std::array<Search, 16> searches_;
  std::uint8_t next_search_ = 0;
  std::uint16_t search_serial_ = 0;
};

}  // namespace dos
