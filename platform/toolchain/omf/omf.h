// OMF object files <-> ObjectModule.
//
// write_object lays a module out as THEADR, LNAMES, SEGDEF, GRPDEF, EXTDEF/LEXTDEF,
// PUBDEF/LPUBDEF, LEDATA (at most 1024 bytes each, never splitting a fixup's bytes)
// each followed by its FIXUPP (explicit fixups, no threads), and MODEND with the
// start address when the module has one.
//
// read_object accepts what other 16-bit assemblers write as well: COMENT, TYPDEF
// and LINNUM records (skipped), LIDATA (expanded), FIXUPP threads, the 32-bit
// record variants where every value fits 16 bits, LEXTDEF/LPUBDEF, checksums of 0.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolchain/omf/object_module.h"

namespace toolchain::omf {

// A bad object file (or a module that cannot be written); what() is "file: message".
class OmfError : public std::runtime_error {
 public:
  OmfError(const std::string& file, const std::string& message)
      : std::runtime_error(file + ": " + message), file_(file), message_(message) {}
  const std::string& file() const { return file_; }
  const std::string& message() const { return message_; }

 private:
  std::string file_;
  std::string message_;
};

// What is wrong with a module built in memory: indices that name nothing, data
// outside its segment, fixups outside their data, segments over 64K. Empty when
// sound; read_object only ever returns sound modules.
std::vector<std::string> object_faults(const ObjectModule& module);

// Throws OmfError (prefixed with the module name) when the module does not fit OMF:
// an index out of range, a segment over 64K, a fixup outside its data, a long name.
std::vector<std::uint8_t> write_object(const ObjectModule& module);

// Throws OmfError "file_name: record at 1A2h (FIXUPP): ..." for malformed or
// unsupported input. Never reads outside `bytes`.
ObjectModule read_object(std::span<const std::uint8_t> bytes, const std::string& file_name);

// One line per record with its decoded fields (the omfdump tool's output); records
// it cannot decode are shown in hex. Throws OmfError when the framing is broken.
std::string dump_object(std::span<const std::uint8_t> bytes, const std::string& file_name);

}  // namespace toolchain::omf
