#include "platform/home_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vm {
namespace {

TEST(HomeDir, Precedence) {
  struct Case {
    HomeDirSources s;
    std::string want;
  } cases[] = {
      {{"/opt/h", "/env/h", "/build/bin", "/build", "/build/data"}, "/opt/h/"},  // --home wins
      {{"", "/env/h/", "/build", "/build", "/build/data"}, "/env/h/"},          // then $VELMORA_HOME
      // A program of the build tree reads the build tree's data ...
      {{"", "", "/build", "/build", "/build/data"}, "/build/data/"},
      {{"", "", "/build/sub/", "/build", "/build/data"}, "/build/data/"},
      // ... any other program the data beside its own directory.
      {{"", "", "/opt/velmora/bin", "/build", "/build/data"}, "/opt/velmora/share/velmora/"},
      {{"", "", "/buildings/bin", "/build", "/build/data"}, "/buildings/share/velmora/"},
      {{"", "", "/bin", "/build", "/build/data"}, "/share/velmora/"},
      {{"", "", "", "/build", "/build/data"}, "./"},
      {{"relative", "", "", "", ""}, "relative/"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveHomeDir(c.s), c.want) << c.want;
}

TEST(HomeDir, FromTheEnvironment) {
  setenv("VELMORA_HOME", "/some/home", 1);
  EXPECT_EQ(ProgramHomeDir(), "/some/home/");
  EXPECT_EQ(ProgramHomeDir("/opt"), "/opt/");
  unsetenv("VELMORA_HOME");
  // This test program lives in the build tree.
  EXPECT_EQ(ProgramHomeDir(), std::string(VELMORA_BUILD_DATA_DIR) + "/");
  const HomeDirSources s = HomeDirSourcesFromEnvironment("");
  EXPECT_EQ(s.buildTree, VELMORA_BUILD_DIR);
  EXPECT_FALSE(s.exeDir.empty());
}

}  // namespace
}  // namespace vm
