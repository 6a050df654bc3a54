// velmora in a window on an X server of the test's own: the window shows
// what the composed screenshot of the same moment holds, and keys typed
// into the window drive the program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../support/xvfb.h"
#include "platform/host_fs.h"
#include "platform/screen_shots.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

int Shell(const std::string& command) { return std::system(command.c_str()); }

// Polls every 20 ms, so 20000 ms allows 1000 sleeps. The check after the loop catches a file that
// appears during the last sleep. A true result says only that the path exists, not that its
// content is complete.
bool WaitFor(const std::string& path, int ms) {
  for (int i = 0; i < ms / 20; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return fs::exists(path);
}

TEST(WindowCli, ThePreviewInAWindowIsTheComposedScreen) {
  const std::string bin = std::string(VELMORA_BINARY_DIR) + "/velmora";
  if (!fs::exists(bin)) GTEST_SKIP() << "velmora is not built";
  if (test_support::FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  test_support::Xvfb server;
  ASSERT_TRUE(server.Start());
  char tmpl[] = "/tmp/vm_window_cli_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::string doc;
  for (const char* l : {"!Math", "x^2+y^2=z^2", "(a+b)/(c+d)", "sqrt(x)", "!PageNew", "b"})
    doc += hostfs::Utf8ToSjis(l) + "\r\n";
  std::ofstream(dir + "/two.src", std::ios::binary) << doc;

  // The exec replaces the shell with velmora, so the forked process id is the program's own and
  // the later waitpid and kill reach it directly.
  const std::string command = "cd '" + dir + "' && exec '" + bin + "' --home='" + VELMORA_BINARY_DIR +
                              "/data' --display=window --zoom=1 --screenshots=c two.src/AV >out.txt 2>err.txt";
  const pid_t program = fork();
  // execl returns only on failure; _exit then ends the child without running the test process's
  // exit handlers or flushing its copied buffers.
  if (program == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The first pause: its screenshot, and the window as the server has it.
  ASSERT_TRUE(WaitFor(dir + "/c-001.png", 20000));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  RgbImage shot, window;
  ASSERT_TRUE(ReadRgbPng(dir + "/c-001.png", shot));
  const std::string grab = dir + "/grab.png";
  EXPECT_EQ(Shell("xdotool search --sync --name Velmora > '" + dir + "/id.txt'"), 0);
  std::string id;
  // Reads one word, so the first id is used if the search lists several.
  std::ifstream(dir + "/id.txt") >> id;
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(Shell("import -window " + id + " '" + grab + "'"), 0);
  ASSERT_TRUE(ReadRgbPng(grab, window));
  // The pixel loop indexes both images by the screenshot's length, so unequal sizes must stop the
  // test here.
  ASSERT_EQ(window.width, shot.width);
  ASSERT_EQ(window.height, shot.height);
  int wrong = 0;
  for (size_t i = 0; i < shot.pixels.size(); ++i) wrong += shot.pixels[i] != window.pixels[i];
  EXPECT_EQ(wrong, 0);

  // Return in the window: the next page, then the end.
  Shell("xdotool windowfocus --sync " + id + " key Return");
  EXPECT_TRUE(WaitFor(dir + "/c-002.png", 10000)) << "the window's key reached the program";
  Shell("xdotool windowfocus --sync " + id + " key Return");
  int status = -1;
  // waitpid returns 0 while the program runs. The loop sleeps up to 500 times 20 ms and sends
  // Return again on every 50th pass, first at i = 49.
  for (int i = 0; i < 500 && waitpid(program, &status, WNOHANG) == 0; ++i) {
    if (i % 50 == 49) Shell("xdotool windowfocus --sync " + id + " key Return 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The initial -1 does not read as a normal exit, so a program still running after the loop is
  // terminated and reaped before its directory is removed.
  if (!WIFEXITED(status)) {
    kill(program, SIGTERM);
    waitpid(program, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vm
