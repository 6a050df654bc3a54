// The figure editor's shell driven by keys and a scripted pointer: the
// choice prompt, quitting over unsaved changes, printing only with "/G",
// the menu column, the view's zoom and scroll steps, and the file
// dialogues (the overwrite question, a failed save that keeps the old
// figure, reading through the chooser).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>

#include "figure/figure_dialogue.h"
#include "figure/figure_editor.h"
#include "figure/figure_files.h"
#include "graphics/page_raster.h"
#include "platform/clock.h"
#include "platform/headless_backend.h"
#include "platform/key_script.h"
#include "platform/output_file.h"
#include "../support/fake_console.h"
#include "../support/files.h"
#include "../support/scratch_dir.h"

namespace vm {

// Elements in failure messages as the figure files mean them.
static void PrintTo(const FigureElement& e, std::ostream* os) {
  *os << "part " << e.part << " code " << int(e.code) << " (" << e.x1 << "," << e.y1 << ")-(" << e.x2 << "," << e.y2
      << ")";
}

namespace {

using test_support::FakeConsole;
using test_support::ScratchDir;

class NoLabels : public LabelImager {
 public:
  void DrawLabel(int, int, std::string_view, int, bool) override {}
};

// A pointer whose reads follow a script (the last position stays).
class ScriptedPointer : public FigurePointer {
 public:
  std::deque<FigurePointerState> reads;
  FigurePointerState now;
  bool Reset(int& buttons) override {
    buttons = 2;
    return true;
  }
  void End() override {}
  void Show() override {}
  void Hide() override {}
  FigurePointerState Read() override {
    if (!reads.empty()) {
      now = reads.front();
      reads.pop_front();
    }
    return now;
  }
  void MoveTo(int x, int y) override { now.x = x, now.y = y; }
  void SetShape(const std::array<uint8_t, 64>&, int, int) override {}
  void SetRangeX(int, int) override {}
  void SetRangeY(int, int) override {}
};

struct EditorBench {
  PageRaster raster;
  GraphicsDevice dev{raster};
  Drawing drawing{dev};
  FakeConsole backend;
  Console con{backend};
  NoLabels labels;
  InstantClock clock;
  ScriptedPointer pointer;
  int prints = 0;
  std::unique_ptr<FigureEditor> editor;

  explicit EditorBench(bool figureOption = false, bool withPointer = false) {
    dev.Open(GraphicsDevice::kPc98, 16);
    drawing.Start();
    drawing.SetScale(1);
    FigureEditorParts parts{con, drawing, labels, clock, [] { return size_t(200000); },
                            withPointer ? &pointer : nullptr, {}, [this] { ++prints; }, figureOption, {}};
    editor = std::make_unique<FigureEditor>(std::move(parts));
  }
  void Keys(std::string_view k) {
    for (char c : k) {
      backend.Key(uint8_t(c));
      backend.NoKey();  // the drawing loop's poll of the pointer
    }
  }
  int RealKeysLeft() const {
    int n = 0;
    for (const auto& k : backend.keys) n += k.has_value();
    return n;
  }
  bool Said(std::string_view text) const { return backend.out.find(text) != std::string::npos; }
};

TEST(FigureEditor, QuitRightAfterTheStartEndsAtOnce) {
  EditorBench b;
  b.Keys("Q");
  b.editor->Run("", FigureFrame());
  EXPECT_TRUE(b.Said("Skemo Starting..."));
  EXPECT_TRUE(b.Said("Figure:\"\"  Data:   0(5906)  Text:  0(200)"));
  EXPECT_TRUE(b.Said("\x07\x1b[32;7mESC:"));
  EXPECT_FALSE(b.Said("S:Save&End"));
  EXPECT_EQ(b.RealKeysLeft(), 0);
}

TEST(FigureEditor, QuitAfterALineAsksFirst) {
  EditorBench b;
  b.Keys("H\x15\x1bQE");  // keys only; Ctrl-U is the left button: a line
  b.editor->Run("", FigureFrame());
  EXPECT_EQ(b.editor->Fig().elements.size(), 0u);  // freed at the end
  EXPECT_TRUE(b.Said("\r\x07\x1b[32;7mS:Save&End  E:End  : \x1b[0m"));
  EXPECT_EQ(b.RealKeysLeft(), 0);
}

TEST(FigureEditor, PrintOnlyWithTheCommandLineOption) {
  ScratchDir dir("figprint", ScratchDir::kEnter);
  for (bool option : {false, true}) {
    EditorBench b(option);
    b.Keys("P\x1bQ");
    b.editor->Run("", FigureFrame());
    EXPECT_EQ(b.prints, option ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists("SKMO-$$.FIG"), option);
    EXPECT_EQ(std::filesystem::exists("SKMO-$$.VMX"), option);
    EXPECT_EQ(b.Said("P:" "\x88\xf3\x8d\xfc"), option);  // "P:印刷" in the prompt
  }
}

TEST(FigureEditor, MenuColumnChoosesWithAButton) {
  for (const auto& c : {std::tuple<int, int, int>{100, 1, DrawingState::kBox},
                        {100, 0, DrawingState::kFree},   // no button: no choice
                        {5, 1, DrawingState::kFree},     // above item 1
                        {380, 1, DrawingState::kReadF}}) {
    EditorBench b(false, true);
    b.pointer.reads = {{300, 200, 0}, {600, std::get<0>(c), 0}, {600, std::get<0>(c), std::get<1>(c)}};
    b.backend.Key('G');
    b.backend.NoKey(4);
    b.backend.Key(0x1B);
    b.Keys("Q");
    b.editor->Run("", FigureFrame());
    EXPECT_EQ(b.editor->State().mode, std::get<2>(c)) << "y " << std::get<0>(c);
  }
}

TEST(FigureEditor, KeysMoveThePointAndGiveButtons) {
  EditorBench b;
  // Keys only: Ctrl-L right, Ctrl-K up, TAB the right button (the anchor).
  b.Keys("H\x0c\x0c\x0b\t\x1bQ");
  b.editor->Run("", FigureFrame());
  EXPECT_EQ(b.editor->State().x, 310);
  EXPECT_EQ(b.editor->State().y, 197);
  EXPECT_EQ(b.editor->State().anchorX, 310);
  EXPECT_EQ(b.editor->State().anchorY, 197);
}

TEST(FigureEditor, ReadDrawWithKeysAndSaveUnderANewName) {
  // Started on a name, the editor reads that figure first; a line drawn
  // with the keys alone is saved with it under another name.
  ScratchDir dir("figrun", ScratchDir::kEnter);
  Figure b;
  b.capacity = 10;
  FigureElement line;
  line.x1 = 10, line.y1 = 20, line.x2 = 30, line.y2 = 40;
  b.elements.push_back(line);
  test_support::WriteFile("B.FIG", ElementFileBytes(b));
  test_support::WriteFile("B.VMX", TextFileBytes(b));
  EditorBench e;
  e.backend.NoKey();  // the read dialogue drops keys typed ahead
  e.Keys("\r");                // B.fig, as offered
  e.Keys("\x0c\x0c\x15\x1b");  // back to drawing: two dots right, the left button, ESC
  e.Keys("SC\rQ");
  e.editor->Run("B.FIG", FigureFrame());
  EXPECT_EQ(e.RealKeysLeft(), 0);
  Figure c;
  c.capacity = 10;
  ASSERT_TRUE(ReadFigureFiles("C", c).read);
  ASSERT_EQ(c.elements.size(), 2u);
  EXPECT_EQ(c.elements[0], line);
  EXPECT_EQ(c.elements[1].x1, 308);  // Free mode: from the anchor to the point
  EXPECT_EQ(c.elements[1].x2, 310);
  EXPECT_EQ(c.elements[1].y2, 196);
}

// The figure editor of a headless run: the keys come from a key script as
// --keys-text types them, back to back, with no poll between them.
struct ScriptBench {
  PageRaster raster;
  GraphicsDevice dev{raster};
  Drawing drawing{dev};
  StringDumpWriter dumps;
  std::unique_ptr<HeadlessBackend> backend;
  std::unique_ptr<Console> con;
  NoLabels labels;
  InstantClock clock;

  explicit ScriptBench(std::string_view script) {
    std::vector<ScriptItem> items;
    std::string error;
    EXPECT_TRUE(ParseKeyScript(script, items, error)) << error;
    backend = std::make_unique<HeadlessBackend>(std::move(items), &dumps);
    con = std::make_unique<Console>(*backend);
    dev.Open(GraphicsDevice::kPc98, 16);
    drawing.Start();
    drawing.SetScale(1);
  }
  void Run() {
    FigureEditor editor(FigureEditorParts{*con, drawing, labels, clock, [] { return size_t(200000); }, nullptr, {}, {},
                                          false, {}});
    editor.Run("", FigureFrame());
  }
};

std::string Times(std::string_view key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

FigureElement Line(int x1, int y1, int x2, int y2) {
  FigureElement e;
  e.x1 = int16_t(x1), e.y1 = int16_t(y1), e.x2 = int16_t(x2), e.y2 = int16_t(y2);
  return e;
}

TEST(FigureEditor, DrawsALineABoxAndACircleWithTheKeysAlone) {
  // H: the keys alone. The point starts at (308, 196) in Free mode; ^H ^J
  // ^K ^L move it a dot left, down, up, right; TAB (the right button) puts
  // the anchor there, ^U (the left button) draws to it. The menu item is
  // chosen by moving the point right of the drawing area at its height.
  std::string keys = "H";
  keys += "<TAB>" + Times("^L", 40) + Times("^K", 10) + "^U";   // a line to (348, 206)
  keys += Times("^J", 30) + "^U";                               // and on down to (348, 176)
  keys += Times("^K", 134) + Times("^L", 252);                  // (600, 310): Box
  keys += Times("^H", 500) + "<TAB>" + Times("^L", 60) + Times("^J", 40) + "^U";  // (100,310)-(160,270)
  keys += Times("^K", 100) + Times("^L", 440);                  // (600, 370): Circ
  keys += Times("^H", 150) + Times("^J", 100) + "<TAB>" + Times("^L", 20) + "^U";  // about (450, 270), radius 20
  keys += "<DUMP><ESC>SKEYS<CR>Q";
  ScratchDir dir("figkeys", ScratchDir::kEnter);
  ScriptBench b(keys);
  b.Run();
  EXPECT_TRUE(b.backend->Exhausted());
  ASSERT_EQ(b.dumps.dumps.size(), 1u);
  const std::string& screen = b.dumps.dumps[0];
  EXPECT_NE(screen.find("O( 450,270) P( 470,270) R=  20.0"), std::string::npos) << screen;

  Figure saved;
  saved.capacity = 100;
  ASSERT_TRUE(ReadFigureFiles("KEYS", saved).read);
  const std::vector<FigureElement> expected = {
      Line(308, 196, 348, 206), Line(348, 206, 348, 176),  // the line, not merged: it turns
      Line(100, 310, 100, 270), Line(100, 270, 160, 270), Line(160, 270, 160, 310), Line(160, 310, 100, 310),
  };
  ASSERT_EQ(saved.elements.size(), expected.size() + 30);  // radius 20: 30 sides
  EXPECT_EQ(std::vector<FigureElement>(saved.elements.begin(), saved.elements.begin() + 6), expected);
  std::vector<FigureElement> circle;
  const auto points = FigureCommands::CirclePoints(450, 270, 470, 270);
  for (size_t i = 1; i < points.size(); ++i)
    circle.push_back(Line(points[i - 1].first, points[i - 1].second, points[i].first, points[i].second));
  EXPECT_EQ(std::vector<FigureElement>(saved.elements.begin() + 6, saved.elements.end()), circle);
  EXPECT_EQ(circle.front().x1, 470);
  EXPECT_EQ(test_support::ReadFile("KEYS.VMX"), " \r\n");  // no texts; part 0's name
}

TEST(FigureEditor, EachButtonKeyIsOneClick) {
  // A line (308,196)-(348,196) drawn with the keys, then a command chosen
  // in the menu column and ^U near the line's middle: the same key twice
  // at one place is two clicks, and a click where no event is taken is
  // none. Erase lies in the lower half, where the
  // right edge scrolls: it is reached down the menu column from Lsty.
  const std::string line = "H<TAB>" + Times("^L", 40) + "^U";
  const std::string toLsty = Times("^K", 24) + Times("^L", 250);  // (598, 220)
  const std::string back = Times("^H", 270);                       // x 328
  const struct {
    std::string keys;
    std::vector<int> codes;  // of the elements saved
  } cases[] = {
      {line + toLsty + back + Times("^J", 24) + "^U", {4}},    // solid thin to solid thick
      {line + toLsty + back + Times("^J", 24) + "^U^U", {5}},  // and on to dotted thin
      {line + toLsty + Times("^J", 40) + back + "^U", {}},     // Erase, at (328, 180)
      // Box chosen at (598, 310): ^U over the menu is no click, and draws no
      // box when the point comes back into the drawing area.
      {line + Times("^K", 114) + Times("^L", 250) + "^U" + Times("^H", 10), {3}},
  };
  for (const auto& c : cases) {
    ScratchDir dir("figclick", ScratchDir::kEnter);
    ScriptBench b(c.keys + "<ESC>SK<CR>Q");
    b.Run();
    EXPECT_TRUE(b.backend->Exhausted());
    Figure saved;
    saved.capacity = 100;
    ASSERT_TRUE(ReadFigureFiles("K", saved).read) << c.keys;
    std::vector<FigureElement> expected;
    for (int code : c.codes) {
      expected.push_back(Line(308, 196, 348, 196));
      expected.back().code = uint8_t(code);
    }
    EXPECT_EQ(saved.elements, expected) << c.keys;
  }
}

// Records what the editor tells its keeper: "K<elements>" for a kept
// figure, "F" for a forgotten one.
struct KeeperLog : FigureKeeper {
  std::vector<std::string> events;
  void Keep(const Figure& fig) override { events.push_back("K" + std::to_string(fig.elements.size())); }
  void Forget() override { events.push_back("F"); }
};

TEST(FigureEditor, TheKeeperHoldsEveryUnsavedChangeUntilSavedOrEnded) {
  ScratchDir dir("figkeep", ScratchDir::kEnter);
  for (bool save : {false, true}) {
    EditorBench b;
    KeeperLog log;
    FigureEditorParts parts{b.con, b.drawing, b.labels, b.clock, [] { return size_t(200000); },
                            nullptr, {}, {}, false, {}};
    parts.keeper = &log;
    b.editor = std::make_unique<FigureEditor>(std::move(parts));
    // A line drawn with the keys (Ctrl-U is the left button), then thrown
    // away at the end, or saved as K before the end.
    b.Keys(save ? "H\x15\x1bSK\rQ" : "H\x15\x1bQE");
    b.editor->Run("", FigureFrame());
    const std::vector<std::string>& e = log.events;
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.front(), "F") << "nothing to keep before the first change";
    EXPECT_EQ(e.back(), "F") << "forgotten at the end";
    const auto firstKeep = std::find(e.begin(), e.end(), "K1");
    ASSERT_NE(firstKeep, e.end()) << "the drawn line is kept at once";
    const auto forgotten = std::find(firstKeep, e.end(), "F");
    if (save) {
      EXPECT_TRUE(std::filesystem::exists("K.FIG"));
      EXPECT_EQ(std::find_if(forgotten, e.end(), [](const std::string& s) { return s[0] == 'K'; }), e.end())
          << "nothing is kept after the save";
    } else {
      EXPECT_EQ(forgotten, e.end() - 1) << "kept until the end";
    }
  }
}

TEST(FigureView, ZoomGoesOneTwoFourAndBack) {
  int vx = 0, vy = 0;
  int s = ZoomStep(1, 320, 200, vx, vy);
  EXPECT_EQ(s, 2);
  EXPECT_EQ(vx, -320);
  EXPECT_EQ(vy, 320);
  s = ZoomStep(s, 320, 200, vx, vy);
  EXPECT_EQ(s, 4);
  EXPECT_EQ(vx, -512);
  EXPECT_EQ(vy, 64);
  s = ZoomStep(s, 320, 200, vx, vy);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(vx, 0);
  EXPECT_EQ(vy, 0);
}

TEST(FigureView, ScrollKeysStopAtTheirLimits) {
  const struct {
    int key;
    int limit;
    bool horizontal;
  } cases[] = {{1, -1024, true}, {2, 1600, true}, {23, 1024, false}, {26, -3008, false}};
  for (const auto& c : cases) {
    int vx = 0, vy = 0;
    for (int i = 0; i < 100; ++i) ScrollStep(c.key, vx, vy);
    EXPECT_EQ(c.horizontal ? vx : vy, c.limit) << "key " << c.key;
  }
}

TEST(FigureView, EdgesScroll) {
  // Left edge, top row, bottom 19 rows, right edge only in the lower half.
  const struct {
    int x, y;
    bool scrolls;
    int vx, vy;
  } cases[] = {{0, 200, true, -64, 0},   {300, 399, true, 0, 64},  {300, 18, true, 0, -64},
               {300, 19, false, 0, 0},  {593, 100, true, 64, 0},   {593, 300, false, 0, 0}};
  for (const auto& c : cases) {
    int vx = 0, vy = 0;
    EXPECT_EQ(EdgeScroll(1, c.x, c.y, vx, vy), c.scrolls) << c.x << "," << c.y;
    EXPECT_EQ(vx, c.vx) << c.x << "," << c.y;
    EXPECT_EQ(vy, c.vy) << c.x << "," << c.y;
  }
}

TEST(FigureCall, TheWordAtTheCursor) {
  const struct {
    const char* line;
    int column;
    bool found;
    const char* name;
    int x, y, w, h;
  } cases[] = {
      {"figure(PLAN.FIG,50,60)", 3, true, "PLAN.FIG", 50, 60, 400, 240},
      {"figure(PLAN.FIG,50,60)", 7, false, "", 100, 80, 400, 240},  // on the bracket
      {"a figure(B,x1y,(7),20.4,abc)", 5, true, "B", 1, 7, 20, 240},
      {"refigure(B)", 4, false, "", 100, 80, 400, 240},
  };
  for (const auto& c : cases) {
    const FigureCall call = FigureCallAt(c.line, c.column);
    EXPECT_EQ(call.found, c.found) << c.line;
    EXPECT_EQ(call.fileName, c.name) << c.line;
    EXPECT_EQ(call.frame.x, c.x) << c.line;
    EXPECT_EQ(call.frame.y, c.y) << c.line;
    EXPECT_EQ(call.frame.width, c.w) << c.line;
    EXPECT_EQ(call.frame.height, c.h) << c.line;
  }
}

// A figure of one line and one text.
Figure SmallFigure() {
  Figure f;
  f.capacity = 100;
  FigureElement line;
  line.x1 = 1, line.y1 = 2, line.x2 = 3, line.y2 = 4;
  f.elements.push_back(line);
  FigureElement text;
  text.code = FigureElement::kTextCode;
  text.x2 = 1;
  f.elements.push_back(text);
  f.texts.push_back("a");
  f.saved = false;
  return f;
}

TEST(FigureDialogue, OverwriteOnlyWhenAnswered) {
  ScratchDir dir("figsave", ScratchDir::kEnter);
  test_support::WriteFile("OLD.FIG", "old");
  test_support::WriteFile("OLD.VMX", "old");
  for (const char* answer : {"N", "Y"}) {
    Figure f = SmallFigure();
    FakeConsole backend;
    Console con(backend);
    backend.Type("OLD\r");
    backend.Type(answer);
    const FigureSaveResult r = SaveFigure(con, f, "");
    EXPECT_TRUE(r.asked);
    const bool yes = answer[0] == 'Y';
    EXPECT_EQ(r.written, yes);
    EXPECT_EQ(f.saved, yes);
    EXPECT_EQ(test_support::ReadFile("OLD.FIG") == "old", !yes);
    if (yes) {
      EXPECT_EQ(test_support::ReadFile("OLD.FIG"), ElementFileBytes(f));
      EXPECT_EQ(test_support::ReadFile("OLD.VMX"), "a\r\n \r\n");
      EXPECT_NE(backend.out.find("   1 text OK."), std::string::npos) << backend.out;
      EXPECT_EQ(f.fileName, "OLD");
    }
  }
}

TEST(FigureDialogue, AFailedSaveKeepsTheOldFigure) {
  ScratchDir dir("figfull", ScratchDir::kEnter);
  test_support::WriteFile("OLD.FIG", "old");
  test_support::WriteFile("OLD.VMX", "old text");
  Figure f = SmallFigure();
  FakeConsole backend;
  Console con(backend);
  backend.Type("OLD\rY");
  OutputFile::InjectWriteFailure(ENOSPC, 5);
  const FigureSaveResult r = SaveFigure(con, f, "");
  OutputFile::InjectWriteFailure(0, -1);
  EXPECT_FALSE(r.written);
  EXPECT_FALSE(f.saved);
  EXPECT_NE(backend.out.find(" Error."), std::string::npos);
  EXPECT_EQ(test_support::ReadFile("OLD.FIG"), "old");
  EXPECT_EQ(test_support::ReadFile("OLD.VMX"), "old text");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2);
}

TEST(FigureDialogue, ReadThroughTheChooserWhenTheNameIsNoFigure) {
  ScratchDir dir("figread", ScratchDir::kEnter);
  Figure saved = SmallFigure();
  test_support::WriteFile("B.FIG", ElementFileBytes(saved));
  test_support::WriteFile("B.VMX", TextFileBytes(saved));
  Figure f;
  f.capacity = 100;
  FakeConsole backend;
  Console con(backend);
  backend.NoKey();  // pending keys are dropped first
  backend.Type("NONE\r");
  int asked = 0;
  EXPECT_TRUE(ReadFigure(con, f, [&asked](std::string& path) {
    ++asked;
    path = "B.FIG";
    return 0x0D;
  }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(f.elements, saved.elements);
  EXPECT_EQ(f.texts, saved.texts);
  EXPECT_EQ(f.fileName, "B");
  // A name whose files are missing says so and reads nothing.
  backend.NoKey();
  backend.Type("C\r");
  EXPECT_FALSE(ReadFigure(con, f, {}));
  EXPECT_NE(backend.out.find("\"C\"" + std::string(kFigureMissingMessage)), std::string::npos);
  EXPECT_EQ(f.elements.size(), 2u);
}

}  // namespace
}  // namespace vm
