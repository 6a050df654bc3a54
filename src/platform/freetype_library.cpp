/*
 * Fills a table of FreeType function pointers at run time. A call to FT_Init_FreeType lands in
 * LoadAndInit, which has LoadFreeType bind the table and then calls the real function through
 * init. The other pointers are null until that has happened, so initialisation comes first.
 */
#include "platform/freetype_library.h"

#include "platform/runtime_library.h"

namespace vm {

#define VM_FREETYPE_DEFINE(name) decltype(&::name) name = nullptr;
VM_FREETYPE_FUNCTIONS(VM_FREETYPE_DEFINE)
#undef VM_FREETYPE_DEFINE

namespace {
decltype(&::FT_Init_FreeType) init = nullptr;
}  // namespace

bool LoadFreeType(std::string& error) {
  static std::string failure;
  // The first attempt decides for the whole run: a failure is kept with its text and not tried
  // again.
  static const bool loaded = [] {
    static RuntimeLibrary library("libfreetype.so.6");
    std::string why;
    if (!library.Load(why) || !library.Bind(init, "FT_Init_FreeType", why)) {
      failure = "cannot load FreeType: " + why;
      return false;
    }
#define VM_FREETYPE_BIND(name)                 \
  if (!library.Bind(name, #name, why)) {       \
    failure = "cannot load FreeType: " + why;  \
    return false;                              \
  }
    VM_FREETYPE_FUNCTIONS(VM_FREETYPE_BIND)
#undef VM_FREETYPE_BIND
    return true;
  }();
  if (!loaded) error = failure;
  return loaded;
}

namespace {
FT_Error LoadAndInit(FT_Library* library) {
  std::string error;
  if (!LoadFreeType(error)) {
    if (library) *library = nullptr;
    return FT_Err_Cannot_Open_Resource;
  }
  return init(library);
}
}  // namespace

decltype(&::FT_Init_FreeType) FT_Init_FreeType = &LoadAndInit;

}  // namespace vm
