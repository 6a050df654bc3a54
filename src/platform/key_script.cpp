#include "platform/key_script.h"

#include <cctype>

#include "platform/host_fs.h"

namespace vm {

namespace {

struct NamedKey {
  const char* name;
  bool scan;  // extended key (scan code) or character code
  uint8_t code;
};

constexpr NamedKey kNamedKeys[] = {
    {"CR", false, 0x0D},   {"LF", false, 0x0A},    {"ESC", false, 0x1B},  {"TAB", false, 0x09},
    {"BS", false, 0x08},   {"UP", true, 0x48},     {"DOWN", true, 0x50},  {"LEFT", true, 0x4B},
    {"RIGHT", true, 0x4D}, {"PGUP", true, 0x49},   {"PGDN", true, 0x51},  {"HOME", true, 0x47},
    {"END", true, 0x4F},   {"INS", true, 0x52},    {"DEL", true, 0x53},   {"F1", true, 0x3B},
    {"F2", true, 0x3C},
};

int Utf8Length(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

bool HexDigit(char c, int& v) {
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else return false;
  return true;
}

// The item for a bracketed name, or false.
bool Bracketed(std::string name, ScriptItem& item) {
  if (name == "<" ) {
    item = ScriptItem::Key('<');
    return true;
  }
  if (name == "^") {
    item = ScriptItem::Key('^');
    return true;
  }
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "DUMP") {
    item = {ScriptItem::Kind::kDump, {}};
    return true;
  }
  if (name == "IDLE") {
    item = {ScriptItem::Kind::kIdle, {}};
    return true;
  }
  for (const NamedKey& k : kNamedKeys) {
    if (name == k.name) {
      item = k.scan ? ScriptItem::Scan(k.code) : ScriptItem::Key(k.code);
      return true;
    }
  }
  if (name.empty() || name.size() > 3) return false;
  int value = 0;
  for (char c : name) {
    int d = 0;
    if (!HexDigit(c, d)) return false;
    value = value * 16 + d;
  }
  // Code 0 is how the keyboard marks an extended key, never a key itself.
  if (value == 0 || value > 0xFF) return false;
  item = ScriptItem::Key(static_cast<uint8_t>(value));
  return true;
}

}  // namespace

bool ParseKeyScript(std::string_view s, std::vector<ScriptItem>& items, std::string& error) {
  size_t i = 0;
  auto fail = [&](const std::string& why) {
    error = why + " at byte " + std::to_string(i + 1);
    return false;
  };
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == '\n' || b == '\r') {
      ++i;
      continue;
    }
    if (b == '^') {
      if (i + 1 < s.size() && s[i + 1] >= 'A' && s[i + 1] <= 'Z') {
        items.push_back(ScriptItem::Key(static_cast<uint8_t>(s[i + 1] - 'A' + 1)));
        i += 2;
        continue;
      }
      return fail("\"^\" must be followed by a letter A-Z (write <^> for \"^\")");
    }
    if (b == '<') {
      // "<<>" is the one name that holds "<" itself.
      const size_t close = s.find('>', i + 2 <= s.size() ? i + 2 : s.size());
      if (i + 1 < s.size() && s[i + 1] == '>') return fail("empty key name \"<>\"");
      if (close == std::string_view::npos) return fail("\"<\" without \">\" (write <<> for \"<\")");
      ScriptItem item;
      const std::string name(s.substr(i + 1, close - i - 1));
      if (!Bracketed(name, item)) return fail("unknown key name <" + name + ">");
      items.push_back(item);
      i = close + 1;
      continue;
    }
    if (b < 0x80) {
      items.push_back(ScriptItem::Key(b));
      ++i;
      continue;
    }
    const int n = Utf8Length(b);
    if (n == 0 || i + static_cast<size_t>(n) > s.size()) return fail("text that is not UTF-8");
    bool ok = true;
    const std::string sj = hostfs::Utf8ToSjis(s.substr(i, static_cast<size_t>(n)), &ok);
    if (!ok || sj.empty()) {
      return fail("\"" + std::string(s.substr(i, static_cast<size_t>(n))) + "\" has no Shift-JIS form");
    }
    for (char c : sj) items.push_back(ScriptItem::Key(static_cast<uint8_t>(c)));
    i += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace vm
