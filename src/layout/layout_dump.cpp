#include "layout/layout_dump.h"

#include <cstdio>

#include "platform/host_fs.h"
#include "util/sjis.h"

namespace vm {

std::string DumpText(std::string_view sjis) {
  std::string out;
  size_t i = 0;
  while (i < sjis.size()) {
    const auto c = static_cast<unsigned char>(sjis[i]);
    const size_t len = IsLead(c) && i + 1 < sjis.size() ? 2 : 1;
    bool ok = false;
    std::string u;
    if (c >= 0x20 && c != 0x7F) u = hostfs::SjisToUtf8(sjis.substr(i, len), &ok);
    if (ok && !u.empty()) {
      out += u;
    } else {
      for (size_t k = 0; k < len; ++k) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(sjis[i + k]));
        out += hex;
      }
    }
    i += len;
  }
  return out;
}

namespace {

void Dump(const Box* b, const char* slot, int depth, std::string& out) {
  while (b) {
    out.append(size_t(depth) * 2, ' ');
    char head[96];
    std::snprintf(head, sizeof head, "%s %d %d %d %d %d %d \"", slot, b->kind, b->x, b->y, b->width, b->height,
                  b->size);
    out += head;
    out += DumpText(b->Text());
    out += "\"\n";
    Dump(b->A, "A", depth + 1, out);
    Dump(b->B, "B", depth + 1, out);
    // C is written as the next line at the next depth: a loop instead of
    // recursion, so that long cell chains cost no stack.
    b = b->C;
    slot = "C";
    ++depth;
  }
}

}  // namespace

std::string DumpLayout(const Box* root) {
  std::string out;
  Dump(root, "root", 0, out);
  return out;
}

}  // namespace vm
