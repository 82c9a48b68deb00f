#include "dos/program_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dos/errors.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFolder, FindsFilesInsideAndRefusesTheRest) {
  const fs::path base =
      fs::temp_directory_path() / ("program_folder_" + std::to_string(::getpid()));
  const fs::path folder = base / "shown";
  fs::create_directories(folder / "Sub");
  std::ofstream(folder / "child.exe") << "MZ-child";
  std::ofstream(folder / "Sub" / "x.com") << "x";
  std::ofstream(base / "secret.exe") << "outside";
  fs::create_symlink(base / "secret.exe", folder / "LINK.EXE");

  const struct {
    const char* guest_path;
    std::uint16_t error;
    const char* dos_path;
  } cases[] = {
      {"CHILD.EXE", 0, "C:\\CHILD.EXE"},
      {"c:\\Child.Exe", 0, "C:\\CHILD.EXE"},
      {"C:/SUB/X.COM", 0, "C:\\SUB\\X.COM"},
      {"SUB\\..\\.\\CHILD.EXE", 0, "C:\\CHILD.EXE"},
      {"..\\SECRET.EXE", error::kAccessDenied, ""},
      {"\\SUB\\..\\..\\SECRET.EXE", error::kAccessDenied, ""},
      {"LINK.EXE", error::kAccessDenied, ""},  // a link that leads out of the folder
      {"SUB", error::kAccessDenied, ""},       // a folder is no program
      {"NOPE.EXE", error::kFileNotFound, ""},
      {"NODIR\\X.COM", error::kPathNotFound, ""},
      {"", error::kFileNotFound, ""},
  };
  for (const auto& c : cases) {
    const FolderFile file = read_from_folder(folder, c.guest_path);
    EXPECT_EQ(file.error, c.error) << c.guest_path << ": " << file.message;
    if (c.error == 0) {
      EXPECT_EQ(file.dos_path, c.dos_path);
      EXPECT_FALSE(file.bytes.empty()) << c.guest_path;
    } else {
      EXPECT_TRUE(file.bytes.empty()) << c.guest_path;
      EXPECT_FALSE(file.message.empty()) << c.guest_path;
    }
  }
  EXPECT_EQ(read_from_folder(folder, "CHILD.EXE").bytes.size(), 8u);
  fs::remove_all(base);
}

}  // namespace
}  // namespace dos
