#include "velta/cli/values.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace velta::cli {

std::size_t Type::element_size() const {
  switch (base) {
    case BaseType::kInteger: return 4;
    case BaseType::kInteger2: return 2;
    case BaseType::kReal: return 4;
    case BaseType::kDouble: return 8;
    case BaseType::kComplex: return 8;
    case BaseType::kComplex16: return 16;
    case BaseType::kLogical: return 4;
    case BaseType::kCharacter: return static_cast<std::size_t>(length);
  }
  return 0;
}

std::size_t Variable::element_count() const {
  std::size_t count = 1;
  for (int d : dimensions) count *= static_cast<std::size_t>(d);
  return count;
}

std::string Type::name() const {
  switch (base) {
    case BaseType::kInteger: return "INTEGER";
    case BaseType::kInteger2: return "INTEGER*2";
    case BaseType::kReal: return "REAL";
    case BaseType::kDouble: return "DOUBLE PRECISION";
    case BaseType::kComplex: return "COMPLEX";
    case BaseType::kComplex16: return "COMPLEX*16";
    case BaseType::kLogical: return "LOGICAL";
    case BaseType::kCharacter: return "CHARACTER*" + std::to_string(length);
  }
  return "?";
}

namespace {

template <class T>
void put(std::uint8_t* out, T value) {
  std::memcpy(out, &value, sizeof value);  // the host is little-endian, like the 8086
}

template <class T>
T get(const std::uint8_t* in) {
  T value;
  std::memcpy(&value, in, sizeof value);
  return value;
}

[[noreturn]] void wrong_type(const Literal& literal, const Type& type) {
  const std::string name = type.name();
  const bool vowel = std::string_view("AEIOU").find(name[0]) != std::string_view::npos;
  throw ValueError("wrong type: " + literal.text + " is not " + (vowel ? "an " : "a ") + name +
                   " value");
}

[[noreturn]] void does_not_fit(const Literal& literal, const Type& type) {
  throw ValueError("constant does not fit: " + literal.text + " is out of range for " +
                   type.name());
}

// A nonzero constant too small for the type: it would be stored as zero. Values that
// round to a subnormal are kept.
[[noreturn]] void rounds_to_zero(const Literal& literal, const Type& type) {
  throw ValueError("constant does not fit: " + literal.text + " is too small for " +
                   type.name() + " and would be stored as 0.0");
}

template <class T>
T to_binary(const Literal& literal, const Type& type, long double value) {
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<T>::max()) {
    does_not_fit(literal, type);
  }
  const T stored = static_cast<T>(value);
  if (value != 0 && stored == 0) rounds_to_zero(literal, type);
  return stored;
}

float to_single(const Literal& literal, const Type& type, long double value) {
  return to_binary<float>(literal, type, value);
}

double to_double(const Literal& literal, const Type& type, long double value) {
  return to_binary<double>(literal, type, value);
}

// Shortest text that reads back as the same value.
template <class T>
std::string shortest(T value) {
  if (std::isnan(value)) {
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    char hex[32];
    auto bits = std::bit_cast<Bits>(value);
    auto end = std::to_chars(hex, hex + sizeof hex, bits, 16).ptr;
    std::string digits(hex, end);
    digits.insert(0, sizeof(T) * 2 - digits.size(), '0');
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "NaN(Z'" + digits + "')";
  }
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string text(buffer, end);
  // Make it read as a real constant, not an integer.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// "(re, im)": built by appending, which GCC 12 does not misread as an overlapping copy.
std::string pair(const char* open, const std::string& first, const std::string& second,
                 const char* close) {
  std::string text = open;
  text += first;
  text += ", ";
  text += second;
  text += close;
  return text;
}

}  // namespace

Type natural_type(const Literal& literal) {
  switch (literal.kind) {
    case Literal::Kind::kInteger: return {BaseType::kInteger};
    case Literal::Kind::kReal: return {BaseType::kReal};
    case Literal::Kind::kDouble: return {BaseType::kDouble};
    case Literal::Kind::kComplex:
      return {literal.complex_double ? BaseType::kComplex16 : BaseType::kComplex};
    case Literal::Kind::kLogical: return {BaseType::kLogical};
    case Literal::Kind::kCharacter:
      if (literal.characters.empty()) {
        throw ValueError("an empty character constant has no length: a CHARACTER value holds "
                         "at least one character");
      }
      return {BaseType::kCharacter, static_cast<int>(literal.characters.size())};
    case Literal::Kind::kHex: break;
  }
  throw ValueError("a hex constant " + literal.text + " needs a typed variable");
}

void store(const Literal& literal, const Type& type, std::uint8_t* out) {
  using Kind = Literal::Kind;
  if (literal.kind == Kind::kHex) {
    if (literal.hex_bytes.size() > type.element_size()) does_not_fit(literal, type);
    std::memset(out, 0, type.element_size());
    std::memcpy(out, literal.hex_bytes.data(), literal.hex_bytes.size());
    return;
  }
  switch (type.base) {
    case BaseType::kInteger:
    case BaseType::kInteger2: {
      if (literal.kind != Kind::kInteger) wrong_type(literal, type);
      bool wide = type.base == BaseType::kInteger;
      long long low = wide ? std::numeric_limits<std::int32_t>::min() : -32768;
      long long high = wide ? std::numeric_limits<std::int32_t>::max() : 32767;
      if (literal.integer < low || literal.integer > high) does_not_fit(literal, type);
      if (wide) {
        put(out, static_cast<std::int32_t>(literal.integer));
      } else {
        put(out, static_cast<std::int16_t>(literal.integer));
      }
      return;
    }
    case BaseType::kReal:
    case BaseType::kDouble: {
      long double value = 0;
      if (literal.kind == Kind::kInteger) {
        value = static_cast<long double>(literal.integer);
      } else if (literal.kind == Kind::kReal || literal.kind == Kind::kDouble) {
        value = literal.real;
      } else {
        wrong_type(literal, type);
      }
      if (type.base == BaseType::kReal) {
        put(out, to_single(literal, type, value));
      } else {
        put(out, to_double(literal, type, value));
      }
      return;
    }
    case BaseType::kComplex:
    case BaseType::kComplex16: {
      long double re = 0, im = 0;
      if (literal.kind == Kind::kComplex) {
        re = literal.real;
        im = literal.imaginary;
      } else if (literal.kind == Kind::kInteger) {
        re = static_cast<long double>(literal.integer);
      } else if (literal.kind == Kind::kReal || literal.kind == Kind::kDouble) {
        re = literal.real;
      } else {
        wrong_type(literal, type);
      }
      if (type.base == BaseType::kComplex) {
        put(out, to_single(literal, type, re));
        put(out + 4, to_single(literal, type, im));
      } else {
        put(out, to_double(literal, type, re));
        put(out + 8, to_double(literal, type, im));
      }
      return;
    }
    case BaseType::kLogical:
      if (literal.kind != Kind::kLogical) wrong_type(literal, type);
      put(out, static_cast<std::int32_t>(literal.logical ? 1 : 0));
      return;
    case BaseType::kCharacter: {
      if (literal.kind != Kind::kCharacter) wrong_type(literal, type);
      if (literal.characters.size() > static_cast<std::size_t>(type.length)) {
        throw ValueError("constant does not fit: " + literal.text + " is longer than " +
                         type.name());
      }
      std::memset(out, ' ', type.element_size());  // FORTRAN pads with blanks
      std::memcpy(out, literal.characters.data(), literal.characters.size());
      return;
    }
  }
}

std::string format_element(const Type& type, const std::uint8_t* bytes) {
  switch (type.base) {
    case BaseType::kInteger: return std::to_string(get<std::int32_t>(bytes));
    case BaseType::kInteger2: return std::to_string(get<std::int16_t>(bytes));
    case BaseType::kReal: return shortest(get<float>(bytes));
    case BaseType::kDouble: return shortest(get<double>(bytes));
    case BaseType::kComplex:
      return pair("(", shortest(get<float>(bytes)), shortest(get<float>(bytes + 4)), ")");
    case BaseType::kComplex16:
      return pair("(", shortest(get<double>(bytes)), shortest(get<double>(bytes + 8)), ")");
    case BaseType::kLogical: return bytes[0] != 0 ? ".TRUE." : ".FALSE.";
    case BaseType::kCharacter: {
      std::string text = "'";
      for (int i = 0; i < type.length; ++i) {
        unsigned char c = bytes[i];
        if (c == '\'') {
          text += "''";
        } else if (c >= 0x20 && c < 0x7F) {
          text += static_cast<char>(c);
        } else {
          static const char* digits = "0123456789ABCDEF";
          text += "\\x";
          text += digits[c >> 4];
          text += digits[c & 15];
        }
      }
      return text + "'";
    }
  }
  return "?";
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          static const char* digits = "0123456789abcdef";
          out += "\\u00";
          out += digits[c >> 4];
          out += digits[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string json_element(const Type& type, const std::uint8_t* bytes) {
  auto number = [](auto value) {
    if (!std::isfinite(value)) return json_string(shortest(value));
    return shortest(value);
  };
  switch (type.base) {
    case BaseType::kInteger:
    case BaseType::kInteger2: return format_element(type, bytes);
    case BaseType::kReal: return number(get<float>(bytes));
    case BaseType::kDouble: return number(get<double>(bytes));
    case BaseType::kComplex:
      return pair("[", number(get<float>(bytes)), number(get<float>(bytes + 4)), "]");
    case BaseType::kComplex16:
      return pair("[", number(get<double>(bytes)), number(get<double>(bytes + 8)), "]");
    case BaseType::kLogical: return bytes[0] != 0 ? "true" : "false";
    case BaseType::kCharacter:
      return json_string(std::string_view(reinterpret_cast<const char*>(bytes),
                                          static_cast<std::size_t>(type.length)));
  }
  return "null";
}

}  // namespace velta::cli
