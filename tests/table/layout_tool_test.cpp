// The command-line layout tool with the calculation installed through its
// hook, as the program installs it.
#include <gtest/gtest.h>

#include <sstream>

#include "format/layout_tools.h"
#include "platform/clock.h"
#include "table/calc_macros.h"

namespace vm {
namespace {

TEST(LayoutTool, CalculationInstalled) {
  FakeClock clock;
  TableCalculation calc(clock);
  LayoutToolOptions o;
  o.text = "calc(2/3)";
  o.home = VELMORA_BINARY_DIR "/data";
  o.install = [&](LayoutContext& ctx) { calc.Attach(ctx); };
  std::ostringstream out, err;
  EXPECT_EQ(RunLayoutTool(o, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("\"6.6666667\""), std::string::npos) << out.str();
}

}  // namespace
}  // namespace vm
