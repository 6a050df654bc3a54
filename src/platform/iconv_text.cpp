/*
 * Converts a whole text through an open iconv descriptor, 512 bytes of output at a time, with "?"
 * for each byte it has to skip.
 */
#include "platform/iconv_text.h"

#include <cerrno>

namespace vm {

std::string IconvText(iconv_t cd, std::string_view in, bool& ok) {
  ok = true;
  std::string out;
  out.reserve(in.size() * 3 / 2 + 4);
  // Clears any state left by the descriptor's previous text.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buf[512];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    // E2BIG only means that buf is full; the next round continues from src.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // EILSEQ or EINVAL: skip one byte and go on.
      ok = false;
      out += '?';
      ++src;
      --left;
    }
  }
  char* dst = buf;
  size_t room = sizeof buf;
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buf, static_cast<size_t>(dst - buf));
  return out;
}

}  // namespace vm
