// printf-style formatting into a std::string, for messages.
#pragma once

#include <string>

namespace dos {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

}  // namespace dos
