// The steps of one makehost run: gather the sources, make the routine table, translate,
// pick the run-time modules, link, and write the three files together.
#include "makehost.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

#include "files/files.h"
#include "format/text.h"
#include "generator/generator.h"
#include "toolchain/asm86/asm86.h"
#include "toolchain/fortran86/fortran86.h"
#include "toolchain/link86/link86.h"
#include "toolchain/link86/library.h"
#include "toolchain/omf/omf.h"

namespace makehost {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kSourceLimit = 16u << 20;

enum class Kind { kAssembly, kObject, kFortran, kDeclarations, kUnknown };

Kind kind_of(const fs::path& path) {
  const std::string ext = format::upper(path.extension().string());
  if (ext == ".ASM") return Kind::kAssembly;
  if (ext == ".OBJ") return Kind::kObject;
  if (ext == ".F" || ext == ".FOR" || ext == ".F77") return Kind::kFortran;
  if (ext == ".DCL") return Kind::kDeclarations;
  return Kind::kUnknown;
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A folder of its own under the system's temporary folder, removed with its contents.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "makehost-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// bridgegen writes its outputs in the current folder; this one, for the time it runs.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path previous_;
};

std::optional<std::string> read_text(const fs::path& path, std::vector<std::string>& errors) {
  files::Input input = files::read_input(path, kSourceLimit);
  if (!input.ok()) {
    errors.push_back("makehost: " + input.error);
    return std::nullopt;
  }
  return std::string(input.bytes.begin(), input.bytes.end());
}

// Each declared routine's kind and argument count, by name, as bridgegen reads them;
// empty when the file does not read (make_table has reported that already).
struct Shape {
  std::int16_t type_code;
  std::int16_t argument_count;
};

std::map<std::string, Shape> declared_shapes(const fs::path& file) {
  std::istringstream no_answers;
  std::ostringstream ignored;
  generator::Run run({no_answers, ignored, ignored});
  std::map<std::string, Shape> shapes;
  if (generator::read_declarations(run, file.string()) != 0) return shapes;
  for (const generator::Declaration* d = run.declarations.first; d != nullptr; d = d->link)
    shapes.emplace(format::upper(d->name()), Shape{d->type_code, d->argument_count});
  return shapes;
}

// The table module and the definitions file from a declarations file. bridgegen ends
// with status 0 whatever became of its input, so success is judged by its fault stream
// and the two files it was asked for. Its fault message shows the line as read; the
// line's number is found from it and put in front, with the file's name.
struct Table {
  std::string source;
  std::string definitions;
  std::string declarations;  // the declarations file's text, and its name in messages
  std::string shown_as;
};

std::string locate_declaration_fault(const std::string& text, const std::string& shown_as,
                                     const std::string& faults) {
  // The fault reads "MESSAGE: LINE AS READ"; its line number is that line's position.
  std::string first = faults.substr(0, faults.find('\n'));
  const std::size_t colon = first.find(": ");
  if (colon != std::string::npos) {
    std::string line_as_read = first.substr(colon + 2);
    while (!line_as_read.empty() && (line_as_read.back() == '\r' || line_as_read.back() == ' '))
      line_as_read.pop_back();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (!line_as_read.empty() && line == line_as_read)
        return shown_as + "(" + std::to_string(number) + "): error: " + first;
    }
  }
  return shown_as + ": error: " + first;
}

// `step` is the declarations file as the -v step names it, with any note after it.
std::optional<Table> make_table(const fs::path& declarations, const std::string& shown_as,
                                const std::string& step, const fs::path& scratch, std::ostream* steps,
                                std::vector<std::string>& errors) {
  std::optional<std::string> text = read_text(declarations, errors);
  if (!text) return std::nullopt;
  const fs::path copy = scratch / "HOST.DCL";
  if (std::string e = files::write_file(copy, *text); !e.empty()) {
    errors.push_back("makehost: " + e);
    return std::nullopt;
  }
  if (steps) *steps << "bridgegen " << step << "\n";
  std::ostringstream out, faults;
  {
    std::istringstream no_answers;
    InFolder in_scratch(scratch);
    const std::vector<std::string> arguments = {"HOST.DCL", "/T=HOST", "/D=HOST"};
    generator::run_bridgegen(arguments, no_answers, out, faults);
  }
  files::Input table = files::read_input(scratch / "HOST.asm", kSourceLimit);
  files::Input definitions = files::read_input(scratch / "HOST.def", kSourceLimit);
  if (!faults.str().empty() || !table.ok() || !definitions.ok()) {
    errors.push_back(faults.str().empty() ? shown_as + ": error: bridgegen wrote no routine table"
                                          : locate_declaration_fault(*text, shown_as, faults.str()));
    return std::nullopt;
  }
  // bridgegen makes a table of nothing from a file with no declaration; the table would
  // then not assemble, in a file the user never wrote.
  if (declared_shapes(copy).empty()) {
    errors.push_back(shown_as + ": error: no declarations (one SUBROUTINE or FUNCTION statement a line)");
    return std::nullopt;
  }
  return Table{std::string(table.bytes.begin(), table.bytes.end()),
               std::string(definitions.bytes.begin(), definitions.bytes.end()), std::move(*text), shown_as};
}

// The line of the declarations file whose SUBROUTINE or FUNCTION statement names `name`
// (upper case), or 0.
int declaration_line(const std::string& text, const std::string& name) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::vector<std::string> words;
    std::string word;
    for (char c : format::upper(line) + " ") {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
        word += c;
      } else if (!word.empty()) {
        words.push_back(std::move(word));
        word.clear();
      }
    }
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
      if ((words[i] == "SUBROUTINE" || words[i] == "FUNCTION") && words[i + 1] == name) return number;
  }
  return 0;
}

// Every routine the table names must be a public of some module; the linker would only
// say that the table refers to a name nobody defines, not which declaration it is.
void check_declared_routines(const Table& table, const toolchain::omf::ObjectModule& table_module,
                             std::initializer_list<const std::vector<toolchain::link86::LinkInput>*> modules,
                             std::vector<std::string>& errors) {
  std::set<std::string> defined;
  for (const auto* list : modules)
    for (const auto& m : *list)
      for (const auto& p : m.module.publics) defined.insert(format::upper(p.name));
  for (const auto& e : table_module.externs) {
    const std::string name = format::upper(e.name);
    if (defined.count(name) != 0) continue;
    std::string where = table.shown_as;
    if (const int line = declaration_line(table.declarations, name); line != 0)
      where.append("(").append(std::to_string(line)).append(")");
    errors.push_back(where + ": error: " + name + " is declared, but no routine source defines it");
  }
}

std::optional<toolchain::omf::ObjectModule> assemble(const std::string& text, const std::string& name,
                                                     std::vector<std::string>& errors,
                                                     const std::vector<std::string>& include_paths = {}) {
  toolchain::asm86::AssembleOptions options;
  options.include_paths = include_paths;
  toolchain::asm86::AssembleResult result = toolchain::asm86::assemble(text, name, options);
  if (!result.ok()) {
    for (const auto& e : result.errors) errors.push_back(e.with_source());
    return std::nullopt;
  }
  return std::move(result.module);
}

// The sources sorted: the declarations file (-d, else the one .dcl among the sources)
// and the routines, in the order given.
struct Sources {
  fs::path declarations;
  std::vector<fs::path> routines;
};

Sources sort_sources(const Options& options, std::vector<std::string>& errors) {
  Sources sorted{options.declarations, {}};
  for (const fs::path& source : options.sources) {
    switch (kind_of(source)) {
      case Kind::kDeclarations:
        if (!sorted.declarations.empty()) {
          errors.push_back("makehost: " + source.string() + ": a second declarations file (the first is " +
                           sorted.declarations.string() + ")");
        } else {
          sorted.declarations = source;
        }
        break;
      case Kind::kUnknown:
        errors.push_back("makehost: " + source.string() +
                         ": not a source makehost knows (.asm, .obj, .f, .for, .f77, .dcl)");
        break;
      default: {
        std::error_code ec;
        const auto same = [&](const fs::path& given) { return fs::equivalent(given, source, ec); };
        if (std::any_of(sorted.routines.begin(), sorted.routines.end(), same)) {
          errors.push_back("makehost: " + source.string() + ": given twice");
        } else {
          sorted.routines.push_back(source);
        }
      }
    }
  }
  if (sorted.routines.empty()) errors.push_back("makehost: no routines: give .asm, .obj or FORTRAN sources");
  return sorted;
}

// The routines as modules, each named after its source; FORTRAN units also give their
// declarations, in source order.
struct Routines {
  std::vector<toolchain::link86::LinkInput> modules;
  std::string compiled_declarations;
  std::vector<toolchain::fortran86::ExternalUse> fortran_calls;  // routines the FORTRAN calls
  bool any_fortran = false;
};

Routines translate(const std::vector<fs::path>& sources, const std::vector<std::string>& include_paths,
                   std::ostream* steps, std::vector<std::string>& errors) {
  Routines routines;
  for (const fs::path& source : sources) {
    const std::string name = source.string();
    const std::string module_name = source.filename().string();
    const Kind kind = kind_of(source);
    if (kind == Kind::kObject) {
      if (auto m = toolchain::link86::read_object_file(source, name, "makehost: ", errors)) {
        m->file_name = module_name;
        routines.modules.push_back(std::move(*m));
      }
      continue;
    }
    std::optional<std::string> text = read_text(source, errors);
    if (!text) continue;
    if (kind == Kind::kAssembly) {
      if (steps) {
        *steps << "asm86";
        for (const std::string& folder : include_paths) *steps << " -I " << folder;
        *steps << " " << name << "\n";
      }
      if (auto m = assemble(*text, name, errors, include_paths)) routines.modules.push_back({module_name, std::move(*m)});
      continue;
    }
    routines.any_fortran = true;
    if (steps) *steps << "fortran86 -c " << name << "\n";
    toolchain::fortran86::CompileResult compiled = toolchain::fortran86::compile(*text, name);
    if (!compiled.ok()) {
      for (std::string& d : compiled.diagnostics) {
        while (!d.empty() && d.back() == '\n') d.pop_back();
        errors.push_back(std::move(d));
      }
      continue;
    }
    // The host entry module is the program; a main program would be a second one.
    if (compiled.has_main) {
      errors.push_back(compiled.main_at + ": error: a host's routines cannot include a main program (PROGRAM " +
                       compiled.main_name + ")");
      continue;
    }
    routines.compiled_declarations += compiled.declarations;
    for (auto& e : compiled.externals) routines.fortran_calls.push_back(std::move(e));
    routines.modules.push_back({module_name, std::move(compiled.module)});
  }
  return routines;
}

std::string describe(const Shape& shape) {
  std::string type = generator::type_word_for_code(shape.type_code);
  if (type.rfind("FORTRAN.", 0) == 0) type.erase(0, 8);
  std::replace(type.begin(), type.end(), '.', ' ');
  if (shape.type_code != 0) type += " FUNCTION";
  return type + ", " + std::to_string(shape.argument_count) + " argument(s)";
}

// A declarations file given beside FORTRAN sources must say of each of their routines
// what its own SUBROUTINE or FUNCTION statement says; velta would call it by the file.
void check_against_fortran(const Table& table, const fs::path& declarations, const Routines& routines,
                           const fs::path& scratch, std::vector<std::string>& errors) {
  if (declarations.empty() || !routines.any_fortran) return;
  const fs::path compiled = scratch / "FORTRAN.DCL";
  if (std::string e = files::write_file(compiled, routines.compiled_declarations); !e.empty()) {
    errors.push_back("makehost: " + e);
    return;
  }
  const std::map<std::string, Shape> defined = declared_shapes(compiled);
  for (const auto& [name, shape] : declared_shapes(scratch / "HOST.DCL")) {
    const auto source = defined.find(name);
    if (source == defined.end()) continue;
    if (source->second.type_code == shape.type_code && source->second.argument_count == shape.argument_count)
      continue;
    std::string where = table.shown_as;
    if (const int line = declaration_line(table.declarations, name); line != 0)
      where.append("(").append(std::to_string(line)).append(")");
    errors.push_back(where + ": error: the declaration of " + name + " (" + describe(shape) +
                     ") disagrees with its FORTRAN source (" + describe(source->second) + ")");
  }
}

// The routine table and the definitions file, from the declarations file or else from
// the FORTRAN units' own statements.
std::optional<Table> routine_table(const fs::path& declarations, const Routines& routines,
                                   const fs::path& scratch, std::ostream* steps,
                                   std::vector<std::string>& errors) {
  if (!declarations.empty()) {
    const std::string shown_as = declarations.string();
    return make_table(declarations, shown_as, shown_as + " /T=HOST /D=HOST", scratch, steps, errors);
  }
  if (!routines.any_fortran) {
    errors.push_back("makehost: no declarations: give a .dcl (or -d FILE) for routines not in FORTRAN");
    return std::nullopt;
  }
  if (routines.compiled_declarations.empty()) {
    errors.push_back("makehost: no declarations: the FORTRAN sources have no SUBROUTINE or FUNCTION");
    return std::nullopt;
  }
  const fs::path taken = scratch / "FORTRAN.DCL";
  if (std::string e = files::write_file(taken, routines.compiled_declarations); !e.empty()) {
    errors.push_back("makehost: " + e);
    return std::nullopt;
  }
  return make_table(taken, "the FORTRAN sources' declarations",
                    "FORTRAN.DCL /T=HOST /D=HOST   # FORTRAN.DCL: the sources' declarations, as "
                    "fortran86 --declarations writes them",
                    scratch, steps, errors);
}

// The host entry module, then the run-time modules in runtime.txt's order, from `share`.
struct Objects {
  std::optional<toolchain::link86::LinkInput> entry;
  std::vector<toolchain::link86::LinkInput> runtime;
};

Objects shared_objects(const fs::path& share, std::vector<std::string>& errors) {
  Objects objects;
  const fs::path entry_path = share / "callhost.obj";
  objects.entry = toolchain::link86::read_object_file(entry_path, entry_path.string(), "makehost: ", errors);
  objects.runtime = toolchain::link86::read_library(share / "runtime.txt", "makehost: ", errors);
  return objects;
}

}  // namespace

Host build(const Options& options, std::ostream* steps) {
  Host host;
  std::vector<std::string>& errors = host.errors;
  const Sources sources = sort_sources(options, errors);
  if (!errors.empty()) return host;

  ScratchFolder scratch;
  if (scratch.path().empty()) {
    errors.push_back("makehost: cannot make a scratch folder in " + fs::temp_directory_path().string());
    return host;
  }
  Routines routines = translate(sources.routines, options.include_paths, steps, errors);
  if (!errors.empty()) return host;
  std::optional<Table> table = routine_table(sources.declarations, routines, scratch.path(), steps, errors);
  if (!table) return host;
  if (steps) *steps << "asm86 HOST.asm\n";
  std::optional<toolchain::omf::ObjectModule> table_module = assemble(table->source, "HOST.asm", errors);
  if (!table_module) return host;
  Objects objects = shared_objects(options.share, errors);
  if (!errors.empty()) return host;
  check_declared_routines(*table, *table_module, {&routines.modules, &objects.runtime}, errors);
  check_against_fortran(*table, sources.declarations, routines, scratch.path(), errors);
  if (!errors.empty()) return host;

  // The entry module first, then the routines, the table and the run-time they need.
  std::vector<toolchain::link86::LinkInput> inputs;
  inputs.push_back({"callhost.obj", std::move(objects.entry->module)});
  for (auto& m : routines.modules) inputs.push_back(std::move(m));
  inputs.push_back({"HOST.OBJ", std::move(*table_module)});
  // The run-time as a library: its start-up module always, then what the link needs.
  if (!objects.runtime.empty()) {
    inputs.push_back(std::move(objects.runtime.front()));
    objects.runtime.erase(objects.runtime.begin());
  }
  for (auto& r : toolchain::link86::needed_modules(inputs, std::move(objects.runtime))) inputs.push_back(std::move(r));
  // A routine the FORTRAN calls that nothing defines is named at its first call.
  std::vector<const toolchain::omf::ObjectModule*> linked_modules;
  for (const auto& in : inputs) linked_modules.push_back(&in.module);
  for (const auto* e : toolchain::fortran86::undefined_calls(routines.fortran_calls, linked_modules)) {
    std::string error = e->undefined;
    while (!error.empty() && error.back() == '\n') error.pop_back();
    errors.push_back(std::move(error));
  }
  if (!errors.empty()) return host;
  if (steps) {
    // Each module by the object file its own step writes (asm86 and fortran86 name it
    // after the source, in its case), so the steps can be typed in order.
    *steps << "link86 -m";
    for (const auto& in : inputs) {
      const fs::path name(in.file_name);
      *steps << ' ' << (kind_of(name) == Kind::kObject ? name : files::with_extension(name, ".OBJ")).string();
    }
    *steps << " -o " << options.output.string() << "\n";
  }
  toolchain::link86::LinkResult linked = toolchain::link86::link(inputs, {.map = true});
  if (!linked.ok()) {
    errors = linked.errors;
    return host;
  }
  host.executable = std::move(linked.file);
  host.map = crlf(linked.map);
  host.definitions = std::move(table->definitions);
  return host;
}

std::string write(const Host& host, const fs::path& output) {
  files::Output program(output);
  files::Output map(files::with_extension(output, ".MAP"));
  files::Output definitions(files::with_extension(output, ".DEF"));
  program.write(host.executable);
  map.write(host.map);
  definitions.write(host.definitions);
  for (const files::Output* file : {&program, &map, &definitions})
    if (!file->ok()) return file->error();
  for (files::Output* file : {&program, &map, &definitions})
    if (!file->commit()) return file->error();
  return "";
}

}  // namespace makehost
