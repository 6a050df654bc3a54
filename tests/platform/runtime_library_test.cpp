// Libraries loaded when first needed: a library that is there gives its
// functions, one that is missing (or a missing function) gives the reason,
// and a failed load is not tried again.
#include "platform/runtime_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vm {
namespace {

TEST(RuntimeLibrary, ALoadedLibraryGivesItsFunctions) {
  RuntimeLibrary libc("libc.so.6");
  std::string error;
  ASSERT_TRUE(libc.Load(error)) << error;
  size_t (*length)(const char*) = nullptr;
  ASSERT_TRUE(libc.Bind(length, "strlen", error)) << error;
  EXPECT_EQ(length("velmora"), 7u);

  int (*missing)() = nullptr;
  EXPECT_FALSE(libc.Bind(missing, "vm_no_such_function", error));
  EXPECT_EQ(missing, nullptr);
  EXPECT_NE(error.find("vm_no_such_function"), std::string::npos) << error;
}

TEST(RuntimeLibrary, AMissingLibrarySaysWhyEveryTime) {
  RuntimeLibrary lib("libvelmora-none.so.9");
  std::string first, second;
  EXPECT_FALSE(lib.Load(first));
  EXPECT_NE(first.find("libvelmora-none.so.9"), std::string::npos) << first;
  EXPECT_FALSE(lib.Load(second));
  EXPECT_EQ(second, first);
  int (*f)() = nullptr;
  std::string error;
  EXPECT_FALSE(lib.Bind(f, "anything", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vm
