#include "prnrender/cairo_library.h"

#include "platform/runtime_library.h"

namespace vm {

#define VM_CAIRO_DEFINE(name) decltype(&::name) name = nullptr;
VM_CAIRO_FUNCTIONS(VM_CAIRO_DEFINE)
#undef VM_CAIRO_DEFINE

bool LoadCairo(std::string& error) {
  static std::string failure;
  static const bool loaded = [] {
    static RuntimeLibrary library("libcairo.so.2");
    std::string why;
    if (!library.Load(why)) {
      failure = "cannot load cairo: " + why;
      return false;
    }
#define VM_CAIRO_BIND(name)                 \
  if (!library.Bind(name, #name, why)) {    \
    failure = "cannot load cairo: " + why;  \
    return false;                           \
  }
    VM_CAIRO_FUNCTIONS(VM_CAIRO_BIND)
#undef VM_CAIRO_BIND
    return true;
  }();
  if (!loaded) error = failure;
  return loaded;
}

}  // namespace vm
