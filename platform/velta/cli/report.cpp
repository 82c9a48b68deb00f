#include "velta/cli/report.h"

#include <algorithm>

#include "format/text.h"

namespace velta::cli {

std::string console_text(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

namespace {

const std::uint8_t* element(const Variable& v, std::size_t i) {
  return v.bytes.data() + i * v.type.element_size();
}

std::string shape(const Variable& v) {
  std::string text;
  for (std::size_t i = 0; i < v.dimensions.size(); ++i) {
    text += i ? ',' : '(';
    text += std::to_string(v.dimensions[i]);
  }
  if (!text.empty()) text += ")";
  return text;
}

// Console text as indented lines, each behind `mark`.
void print_console(std::ostream& out, std::string_view text, std::string_view mark) {
  const std::string lines = console_text(text);
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    out << "  " << mark << " " << std::string_view(lines).substr(start, end - start) << "\n";
    start = end + 1;
  }
}

}  // namespace

void print_variable_text(std::ostream& out, const Variable& v) {
  out << "  " << v.name << shape(v) << " " << v.type.name() << " =";
  if (v.dimensions.size() != 2) {
    for (std::size_t i = 0; i < v.element_count(); ++i) {
      out << " " << format_element(v.type, element(v, i));
    }
    out << "\n";
    return;
  }
  // A matrix row by row, as it is read; memory holds it by columns.
  const int rows = v.dimensions[0], columns = v.dimensions[1];
  std::vector<std::string> cells;
  std::size_t width = 0;
  for (std::size_t i = 0; i < v.element_count(); ++i) {
    cells.push_back(format_element(v.type, element(v, i)));
    width = std::max(width, cells.back().size());
  }
  out << "\n";
  for (int r = 0; r < rows; ++r) {
    out << "   ";
    for (int c = 0; c < columns; ++c) {
      const std::string& cell = cells[static_cast<std::size_t>(r + rows * c)];
      out << " " << std::string(width - cell.size(), ' ') << cell;
    }
    out << "\n";
  }
}

std::string json_value(const Variable& v) {
  if (v.dimensions.empty()) return json_element(v.type, v.bytes.data());
  std::string text = "[";
  for (std::size_t i = 0; i < v.element_count(); ++i) {
    if (i) text += ", ";
    text += json_element(v.type, element(v, i));
  }
  return text + "]";
}

void print_call_opening(std::ostream& out, std::string_view call, bool echo,
                        const std::vector<const Variable*>& arguments) {
  if (echo) out << call << "\n";
  if (!arguments.empty()) out << "  arguments:\n";
  for (const Variable* a : arguments) {
    if (a->is_constant) {
      out << "  " << a->name << " " << a->type.name() << " (constant)\n";
    } else {
      print_variable_text(out, *a);
    }
  }
}

void print_report_text(std::ostream& out, const CallReport& r) {
  print_console(out, r.output, "|");
  print_console(out, r.error_output, "!");
  for (const std::string& note : r.notes) out << "  note: " << note << "\n";
  if (r.returned) {
    // The code as the call entry left it in CX, in the assembler's hex form.
    const std::string code = format::hex(static_cast<unsigned>(r.status), 4);
    out << "  status " << (code[0] > '9' ? "0" : "") << code << "h: " << r.message << "\n";
  } else {
    out << "  status: " << r.message << "\n";
  }
  if (!r.warning.empty()) out << "  warning: " << r.warning << "\n";
  if (!r.result.empty()) {
    out << "  result: " << format_element(*r.result_type, r.result.data()) << " ("
        << r.result_type->name() << ")\n";
  }
  if (!r.changed.empty()) out << "  changed:\n";
  for (const Variable* v : r.changed) print_variable_text(out, *v);
}

void print_report_json(std::ostream& out, const CallReport& r) {
  out << "{\"line\": " << r.line << ", \"call\": " << json_string(r.call)
      << ", \"routine\": " << r.routine << ", \"name\": " << json_string(r.name)
      << ", \"returned\": " << (r.returned ? "true" : "false");
  if (r.returned) {
    out << ", \"status\": " << json_string(to_string(r.status))
        << ", \"status_code\": " << static_cast<unsigned>(r.status);
  } else {
    out << ", \"exit_status\": " << static_cast<unsigned>(r.exit_status);
  }
  out << ", \"message\": " << json_string(r.message);
  if (!r.warning.empty()) out << ", \"warning\": " << json_string(r.warning);
  if (!r.result.empty()) {
    out << ", \"result\": {\"type\": " << json_string(r.result_type->name())
        << ", \"value\": " << json_element(*r.result_type, r.result.data()) << "}";
  }
  out << ", \"changed\": {";
  for (std::size_t i = 0; i < r.changed.size(); ++i) {
    out << (i ? ", " : "") << json_string(r.changed[i]->name) << ": "
        << json_value(*r.changed[i]);
  }
  out << "}, \"output\": " << json_string(console_text(r.output))
      << ", \"error_output\": " << json_string(console_text(r.error_output))
      << ", \"instructions\": " << r.instructions;
  if (!r.notes.empty()) {
    out << ", \"notes\": [";
    for (std::size_t i = 0; i < r.notes.size(); ++i) out << (i ? ", " : "") << json_string(r.notes[i]);
    out << "]";
  }
  out << "}\n";
}

}  // namespace velta::cli
