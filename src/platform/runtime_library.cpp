/*
 * Opens a shared library on the first Load and looks up functions in it by name. Symbol does not
 * open it, so a successful Load has to come first.
 */
#include "platform/runtime_library.h"

#include <dlfcn.h>

namespace vm {

bool RuntimeLibrary::Load(std::string& error) {
  if (!tried_) {
    tried_ = true;
    // RTLD_NOW makes unresolved symbols fail here, not at a later call.
    handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = ::dlerror();
      error_ = why ? why : std::string("cannot load ") + soname_;
    }
  }
  if (!handle_) error = error_;
  return handle_ != nullptr;
}

void* RuntimeLibrary::Symbol(const char* name, std::string& error) {
  if (!handle_) {
    error = std::string(soname_) + " is not loaded";
    return nullptr;
  }
  ::dlerror();
  void* p = ::dlsym(handle_, name);
  if (!p) error = std::string(soname_) + ": no function " + name;
  return p;
}

}  // namespace vm
