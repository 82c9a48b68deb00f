// The stages in order, then the asm86 library on their code, taken apart.
#include "toolchain/fortran86/fortran86.h"

#include <cctype>
#include <filesystem>
#include <set>

#include "format/text.h"
#include "toolchain/asm86/program.h"
#include "toolchain/fortran86/node_pool.h"
#include "toolchain/fortran86/stages.h"

namespace toolchain::fortran86 {
namespace {

constexpr std::uint32_t kSegmentLimit = 0x10000;

// The bytes of a group's segments laid end to end, each at its alignment.
std::uint32_t group_bytes(const omf::ObjectModule& m, const std::string& name) {
  std::uint32_t end = 0;
  for (const omf::GroupDef& g : m.groups) {
    if (g.name != name) continue;
    for (int i : g.segments) {
      const omf::SegmentDef& s = m.segments[static_cast<std::size_t>(i)];
      std::uint32_t align = s.align == omf::Align::kWord ? 2 : s.align == omf::Align::kParagraph ? 16 : 1;
      end = (end + align - 1) / align * align + s.length;
    }
  }
  return end;
}

// The assembler's "segment NAME is larger than 64K" in the source's terms: a program
// unit's code segment names the unit, any other segment is the source's data.
void too_large(const std::string& message, const std::vector<Unit>& units, int file, Diagnostics& diag) {
  for (const Unit& u : units) {
    if (message.find("segment " + code_segment(u) + " ") == std::string::npos) continue;
    diag.error(u.pos, "the code of " + u.name + " passes the 64K of its segment " + code_segment(u) +
                          "; split the unit");
    return;
  }
  diag.error({file, 1, 1}, "the data of this source pass the 64K of DGROUP");
}

asm86::AssembleResult assemble_code(const std::vector<Code>& code, const std::string& module) {
  const std::vector<std::span<const asm86::ProgramLine>> pieces(code.begin(), code.end());
  return asm86::assemble(pieces, module + ".ASM");
}

}  // namespace

CompileResult compile(std::string_view source, const std::string& file_name,
                      const CompileOptions& options) {
  PoolScope pools;  // first, so that it ends after the tree is gone
  CompileResult result;
  SourceFiles files;
  int file = files.add(file_name, std::string(source));
  Diagnostics diag(files);

  std::vector<Statement> statements = read_statements(files, file, diag);
  std::vector<Unit> units = parse(statements, files, diag);
  if (units.empty()) diag.error({file, 1, 1}, "no program unit in the source");
  // The checker runs on whatever parsed, so that its errors are reported with the parser's.
  std::vector<CheckedUnit> checked = check(units, diag, options.warnings);
  for (const Unit& u : units) {
    if (u.kind != Unit::kProgram || result.has_main) continue;
    result.has_main = true;
    result.main_name = u.name;
    result.main_at = file_name + ":" + std::to_string(u.pos.line) + ":" + std::to_string(u.pos.column);
  }

  CodegenOptions cg;
  cg.optimize = options.optimize;
  cg.module = options.module;
  cg.comments = options.assembly;
  if (cg.module.empty()) {
    cg.module = std::filesystem::path(file_name).stem().string();
    for (char& c : cg.module) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : cg.module)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
    if (cg.module.empty() || std::isdigit(static_cast<unsigned char>(cg.module[0]))) cg.module = "F" + cg.module;
  }
  std::vector<Code> code;
  if (!diag.has_errors()) code = generate(checked, cg, diag, &result.declarations);
  if (!diag.has_errors() && options.assembly) result.assembly = source_text(code);

  if (!diag.has_errors()) {
    asm86::AssembleResult a = assemble_code(code, cg.module);
    if (!a.ok() && !cg.comments) {
      // Its messages name lines of the -S text: the code made again with the comments.
      cg.comments = true;
      code = generate(checked, cg, diag, nullptr);
      a = assemble_code(code, cg.module);
    }
    if (!a.ok()) {
      for (const auto& e : a.errors) {
        if (e.message.find("larger than 64K") != std::string::npos) {
          too_large(e.message, units, file, diag);
          break;
        }
        // Otherwise the compiler's own fault: its text did not assemble.
        diag.error({file, 0, 0}, "internal: the generated code does not assemble: " + e.to_string());
      }
    } else if (std::uint32_t bytes = group_bytes(a.module, "DGROUP"); bytes > kSegmentLimit) {
      diag.error({file, 1, 1}, "the data of this source take " + std::to_string(bytes) +
                                   " bytes of DGROUP, more than its 64K");
    } else {
      result.module = std::move(a.module);
    }
  }
  // What the link must find elsewhere, each with its first call.
  if (!diag.has_errors()) {
    std::set<std::string> defined;
    for (const CheckedUnit& cu : checked) defined.insert(cu.unit->name);
    std::set<std::string> named;
    for (const CheckedUnit& cu : checked)
      for (const auto& call : cu.externals_called)
        if (!defined.count(call.name) && named.insert(call.name).second)
          result.externals.push_back(
              {call.name, diag.format({true, call.pos, call.name + " is called here, but no source given defines it "
                                                                   "and neither does the run-time"})});
  }
  for (const Diagnostic& d : diag.all()) {
    result.diagnostics.push_back(diag.format(d));
    if (d.error) ++result.errors;
  }
  return result;
}

std::vector<const ExternalUse*> undefined_calls(const std::vector<ExternalUse>& externals,
                                                const std::vector<const omf::ObjectModule*>& linked) {
  std::set<std::string> defined;
  for (const omf::ObjectModule* m : linked)
    for (const auto& p : m->publics) defined.insert(format::upper(p.name));
  std::vector<const ExternalUse*> undefined;
  for (const ExternalUse& e : externals)
    if (!defined.count(format::upper(e.name))) undefined.push_back(&e);
  return undefined;
}

}  // namespace toolchain::fortran86
