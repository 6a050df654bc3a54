/*
 * Turns a key script into a list of items in one pass from left to right. ParseKeyScript picks a
 * branch by the byte at i, and each branch appends its items and moves i past the notation it
 * used. Bracketed names go to Bracketed, which tries the literals, the commands, the pointer form,
 * the two name tables and then hex. Text beyond ASCII is cut into single UTF-8 characters and
 * converted one at a time. Items are appended as they are found, so a failure leaves those before
 * it in the list.
 */
#include "platform/key_script.h"

#include <cctype>

#include "platform/host_fs.h"
#include "platform/pc_keys.h"

namespace vm {

namespace {

struct NamedKey {
  const char* name;
  bool scan;  // extended key (scan code) or character code
  uint8_t code;
};

constexpr NamedKey kNamedKeys[] = {
    {"CR", false, 0x0D}, {"LF", false, 0x0A}, {"ESC", false, 0x1B}, {"TAB", false, 0x09}, {"BS", false, 0x08},
};

// Sequence length told by the first byte, or 0 for a byte that cannot start one: 80 to BF are
// continuation bytes, C0 and C1 would be overlong, and F5 up lies past the last code point.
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

// "PTR X,Y,B" with X, Y of 0 to 9999 and B of 0 to 3.
bool PointerNotation(const std::string& name, ScriptItem& item) {
  if (name.size() < 4 || name.compare(0, 4, "PTR ") != 0) return false;
  int v[3] = {0, 0, 0};
  size_t i = 4;
  for (int k = 0; k < 3; ++k) {
    const size_t start = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - start < 4) v[k] = v[k] * 10 + (name[i++] - '0');
    if (i == start) return false;
    if (k < 2) {
      // At most four digits are read per number, so in "PTR 12345,0,0" the scan stops on the "5"
      // and this test refuses it.
      if (i >= name.size() || name[i] != ',') return false;
      ++i;
    }
  }
  if (i != name.size() || v[2] > 3) return false;
  item = ScriptItem::Pointer(v[0], v[1], v[2]);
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
  if (name == "SHOT") {
    item = {ScriptItem::Kind::kShot, {}};
    return true;
  }
  if (name.rfind("PTR", 0) == 0) return PointerNotation(name, item);
  for (const NamedKey& k : kNamedKeys) {
    if (name == k.name) {
      item = k.scan ? ScriptItem::Scan(k.code) : ScriptItem::Key(k.code);
      return true;
    }
  }
  for (const pckey::NamedKey& k : pckey::kNamed) {
    if (name == k.name) {
      item = ScriptItem::Scan(k.scan);
      return true;
    }
  }
  // Hex is tried after both name tables, so a name that is also valid hex means the key. Three
  // digits leave room for a leading zero: "0F1" gives 15 * 16 + 1 = F1h, while "1FF" is refused by
  // the range check below.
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
  // i still stands at the start of the notation whenever this is called, so the offset, counted
  // from 1, points there and not at the byte inside it that was wrong.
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
        // "^C" gives 'C' - 'A' + 1 = 3.
        items.push_back(ScriptItem::Key(static_cast<uint8_t>(s[i + 1] - 'A' + 1)));
        i += 2;
        continue;
      }
      return fail("\"^\" must be followed by a letter A-Z (write <^> for \"^\")");
    }
    if (b == '<') {
      // "<<>" is the one name that holds "<" itself.
      const size_t close = s.find('>', i + 2 <= s.size() ? i + 2 : s.size());
      // The search above starts past this ">", so in "<>a>" it finds the later one; the empty name
      // has to be tested on its own, before close is looked at.
      if (i + 1 < s.size() && s[i + 1] == '>') return fail("empty key name \"<>\"");
      if (close == std::string_view::npos) return fail("\"<\" without \">\" (write <<> for \"<\")");
      ScriptItem item;
      const std::string name(s.substr(i + 1, close - i - 1));
      if (!Bracketed(name, item)) {
        // The upper-case copy only chooses the message; the name is shown as it was typed.
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.rfind("PTR", 0) == 0) return fail("bad pointer notation <" + name + "> (write <PTR X,Y,B>, B 0 to 3)");
        return fail("unknown key name <" + name + ">");
      }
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
    // A two-byte character becomes two key items, lead byte first, which is the order LineInput
    // reads them in.
    for (char c : sj) items.push_back(ScriptItem::Key(static_cast<uint8_t>(c)));
    i += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace vm
