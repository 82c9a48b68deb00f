// FORTRAN values as the script language holds them: typed variables whose bytes are
// exactly what crosses the interface (low byte first, arrays stored by columns).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velta::cli {

enum class BaseType { kInteger, kInteger2, kReal, kDouble, kComplex, kComplex16, kLogical, kCharacter };

struct Type {
  BaseType base = BaseType::kInteger;
  int length = 0;  // CHARACTER*length; unused otherwise

  std::size_t element_size() const;
  std::string name() const;  // "INTEGER", "CHARACTER*12", "DOUBLE PRECISION", ...
  friend bool operator==(const Type&, const Type&) = default;
};

// A script variable, or the temporary storage of a constant argument.
struct Variable {
  std::string name;             // a constant's text as written
  Type type;
  std::vector<int> dimensions;  // empty for a scalar
  std::vector<std::uint8_t> bytes;
  bool is_constant = false;
  std::size_t element_count() const;
};

// A constant as written in a script, before it meets the type it is stored as.
struct Literal {
  enum class Kind { kInteger, kReal, kDouble, kComplex, kLogical, kCharacter, kHex };
  Kind kind = Kind::kInteger;
  std::string text;          // the characters as written, for messages
  long long integer = 0;     // kInteger
  long double real = 0;      // kReal, kDouble; kComplex: real part
  long double imaginary = 0; // kComplex
  bool complex_double = false;  // a part was written with D
  bool logical = false;      // kLogical
  std::string characters;    // kCharacter
  std::vector<std::uint8_t> hex_bytes;  // kHex, low byte first
  int column = 0;            // where it starts, 1-based
};

// A value that cannot be stored as the type asked for; `what()` says why.
class ValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The type a literal has when it stands alone (a constant argument): INTEGER, REAL,
// DOUBLE PRECISION, COMPLEX, COMPLEX*16, LOGICAL, CHARACTER*n. A hex constant has none.
Type natural_type(const Literal& literal);

// Stores `literal` as one element of `type` at `out` (element_size bytes). Throws
// ValueError for a wrong type or a constant that does not fit.
void store(const Literal& literal, const Type& type, std::uint8_t* out);

// One element as text: 42, -1.5, (4, 6), .TRUE., 'HELLO'. NaN shows its bit pattern.
std::string format_element(const Type& type, const std::uint8_t* bytes);

// The same, as a JSON value.
std::string json_element(const Type& type, const std::uint8_t* bytes);

std::string json_string(std::string_view text);

}  // namespace velta::cli
