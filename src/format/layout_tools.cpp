#include "format/layout_tools.h"

#include <cctype>
#include <string>

#include "draw/layout_render.h"
#include "format/formatter_world.h"
#include "layout/layout_dump.h"
#include "layout/layout_session.h"
#include "platform/console.h"
#include "platform/home_dir.h"
#include "platform/host_fs.h"
#include "util/visible_text.h"

namespace vm {

namespace {

// The console of a command-line tool: what the program would show on the
// text screen goes to the error stream, and every wait for a key is
// answered at once with ESC.
class StreamBackend : public ConsoleBackend {
 public:
  explicit StreamBackend(std::ostream& err) : err_(err) {}
  void Write(std::string_view bytes) override {
    std::string plain;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\x1b') {  // an escape sequence: up to its final letter
        while (i + 1 < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[i + 1]))) ++i;
        ++i;
        continue;
      }
      if (c != '\r') plain += c;
    }
    if (!plain.empty()) err_ << hostfs::SjisToUtf8(plain);
  }
  bool PollKey(KeyEvent& ev) override {
    ev.ch = 0x1b;
    ev.scan = 0;
    return true;
  }

 private:
  std::ostream& err_;
};

}  // namespace

// Everything a tool run needs, loaded from the home directory.
struct LayoutToolEnv {
  explicit LayoutToolEnv(const LayoutToolOptions& o, std::ostream& err)
      : backend(err),
        console(backend),
        glyphBudget(MemoryBudget::kDefaultBytes),
        world(console, glyphBudget, o.home.empty() ? ProgramHomeDir() : o.home) {
    world.BuildLayoutSession();
  }

  StreamBackend backend;
  Console console;
  MemoryBudget glyphBudget;
  FormatterWorld world;
};

namespace {

// An error text (Shift-JIS, it may quote the line) as a message in UTF-8.
std::string ShownError(const std::string& sjis) { return hostfs::SjisToUtf8(VisibleSjis(sjis)); }

bool ToSjis(const LayoutToolOptions& o, std::string& sjis, std::ostream& err) {
  bool ok = true;
  sjis = hostfs::Utf8ToSjis(o.text, &ok);
  if (!ok) {
    err << "The text has characters that Shift-JIS cannot hold.\n";
    return false;
  }
  return true;
}

}  // namespace

int RunLayoutTool(const LayoutToolOptions& o, std::ostream& out, std::ostream& err) {
  std::string sjis;
  if (!ToSjis(o, sjis, err)) return 1;
  LayoutToolEnv env(o, err);
  if (o.install) o.install(env.world.Session().ctx);
  Box* root = env.world.Session().LayoutLine(sjis, o.english);
  if (!root) {
    err << ShownError(env.world.Session().state.errorText) << "\n";
    return 1;
  }
  out << DumpLayout(root);
  env.world.Session().Free(root);
  return 0;
}

int RunRenderTool(const LayoutToolOptions& o, std::ostream& out, std::ostream& err) {
  (void)out;
  if (o.out.empty()) {
    err << "--render needs --out=FILE.png\n";
    return 1;
  }
  if (o.scale != 1 && o.scale != 2 && o.scale != 4) {
    err << "--scale must be 1, 2 or 4\n";
    return 1;
  }
  std::string sjis;
  if (!ToSjis(o, sjis, err)) return 1;
  LayoutToolEnv env(o, err);
  if (o.install) o.install(env.world.Session().ctx);
  Box* root = env.world.Session().LayoutLine(sjis, o.english);
  if (!root) {
    err << ShownError(env.world.Session().state.errorText) << "\n";
    return 1;
  }
  LineRenderer renderer(env.world.Session().settings, env.world.Cache());
  std::string error;
  // The line is drawn in the printer's dots; --scale enlarges the picture.
  const bool ok = renderer.Render(*root, o.english ? 2 : 0, 1, error);
  env.world.Session().Free(root);
  if (!ok) {
    err << ShownError(error) << "\n";
    return 1;
  }
  if (!renderer.WritePng(o.out, o.scale)) {
    err << "Cannot write " << VisibleUtf8(o.out) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace vm
