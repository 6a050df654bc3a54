// A shared library loaded when it is first needed instead of when the
// program starts: the window's SDL2 and the terminal's libsixel (with the
// many libraries they bring) cost a program that prints and ends more time
// than its whole job, and most runs never open a window or show a sixel.
// The code is still built against the libraries' headers; only the loading
// waits.
#pragma once
#include <string>

namespace vm {

class RuntimeLibrary {
 public:
  // soname: the name the system loads it by ("libSDL2-2.0.so.0").
  // The library stays loaded once loaded: handlers it registered (atexit,
  // threads of its own) may still run when the program ends.
  explicit RuntimeLibrary(const char* soname) : soname_(soname) {}
  RuntimeLibrary(const RuntimeLibrary&) = delete;
  RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

  // Loads the library (once: later calls give the first call's outcome).
  // False, with the reason in `error`, when it cannot be loaded.
  bool Load(std::string& error);

  // Points fn at the library's function `name`. False (fn null, the reason
  // in `error`) when the library has no such function or is not loaded.
  template <class F>
  bool Bind(F*& fn, const char* name, std::string& error) {
    fn = reinterpret_cast<F*>(Symbol(name, error));
    return fn != nullptr;
  }

 private:
  void* Symbol(const char* name, std::string& error);

  const char* soname_;
  void* handle_ = nullptr;
  bool tried_ = false;
  std::string error_;
};

}  // namespace vm
