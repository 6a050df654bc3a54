#include "platform/home_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace vm {
namespace {

TEST(HomeDir, Precedence) {
  const std::string existing = "/tmp";      // stands for an installed data directory
  const std::string missing = "/nonexistent/velmora";
  struct Case {
    HomeDirSources s;
    std::string want;
  } cases[] = {
      {{"/opt/h", "/env/h", existing, "/build/data"}, "/opt/h/"},  // --home wins
      {{"", "/env/h/", existing, "/build/data"}, "/env/h/"},      // then $VELMORA_HOME
      {{"", "", existing, "/build/data"}, "/tmp/"},                // then the installed dir
      {{"", "", missing, "/build/data"}, "/build/data/"},          // only if it exists
      {{"", "", "", "/build/data/"}, "/build/data/"},
      {{"relative", "", "", ""}, "relative/"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveHomeDir(c.s), c.want) << c.want;
}

TEST(HomeDir, FromTheEnvironment) {
  setenv("VELMORA_HOME", "/some/home", 1);
  EXPECT_EQ(ProgramHomeDir(), "/some/home/");
  EXPECT_EQ(ProgramHomeDir("/opt"), "/opt/");
  unsetenv("VELMORA_HOME");
  const HomeDirSources s = HomeDirSourcesFromEnvironment("");
  EXPECT_EQ(s.installDir, VELMORA_DATA_INSTALL_DIR);
  EXPECT_EQ(s.buildDir, VELMORA_BUILD_DATA_DIR);
}

}  // namespace
}  // namespace vm
