// A compile's tree comes from the node pools, which go back to where they stood once the
// compile is over: nodes made before it must come through untouched and stay apart from
// the nodes made after it.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "toolchain/fortran86/fortran86.h"
#include "toolchain/fortran86/stages.h"

namespace toolchain::fortran86 {
namespace {

std::vector<std::unique_ptr<Expr>> named_nodes(const std::string& prefix, int count) {
  std::vector<std::unique_ptr<Expr>> nodes;
  for (int i = 0; i < count; ++i) {
    nodes.push_back(std::make_unique<Expr>());
    nodes.back()->text = prefix + std::to_string(i);
  }
  return nodes;
}

TEST(NodePool, NodesMadeBeforeACompileOutliveIt) {
  auto before = named_nodes("BEFORE", 2000);
  // Some given back before the compile: their blocks may serve it.
  for (int i = 0; i < 2000; i += 3) before[static_cast<std::size_t>(i)].reset();

  std::string source;
  for (int r = 0; r < 20; ++r)
    source += "      SUBROUTINE S" + std::to_string(r) + "(A, N)\n      REAL A(N)\n"
              "      DO 10 I = 1, N\n         A(I) = A(I) * 2.0 + REAL(I)\n   10 CONTINUE\n      END\n";
  for (int round = 0; round < 2; ++round) ASSERT_TRUE(compile(source, "T.F").ok());

  auto after = named_nodes("AFTER", 2000);
  std::set<const Expr*> kept;
  for (int i = 0; i < 2000; ++i) {
    const auto& e = before[static_cast<std::size_t>(i)];
    if (!e) continue;
    EXPECT_EQ(e->text, "BEFORE" + std::to_string(i));
    kept.insert(e.get());
  }
  for (int i = 0; i < 2000; ++i) {
    const auto& e = after[static_cast<std::size_t>(i)];
    EXPECT_EQ(kept.count(e.get()), 0u) << "node " << i << " made after the compile shares a block";
    EXPECT_EQ(e->text, "AFTER" + std::to_string(i));
  }
}

}  // namespace
}  // namespace toolchain::fortran86
