// Starts the real bundle under the test's display and looks at the windows it opens.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

struct WindowInfo {
  std::string title;
  int width;
  int height;
  // The value is -1 when the window does not state its process.
  long pid;
};

long windowPid(Display* d, Window w) {
  // True asks for the atom only if it already exists. None then means that no client has used the
  // property yet, so there is no window to identify.
  Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
  if (pidAtom == None) return -1;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long pid = -1;
  // Reads a single 32-bit item starting at offset 0; a property with no value gives a count of 0
  // and is treated as absent.
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && count == 1) {
    // Xlib returns items of format 32 as C longs, which take 8 bytes on 64-bit Linux, so the
    // buffer must not be read as 32-bit integers.
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return pid;
}

// Looks at the direct children of the root window, so a client window that a window manager has
// placed inside a frame is not found itself.
std::vector<WindowInfo> viewableTopLevels(Display* d) {
  std::vector<WindowInfo> out;
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes attrs;
    // Toolkits also create helper windows that are not mapped; those are passed over.
    if (!XGetWindowAttributes(d, children[i], &attrs) || attrs.map_state != IsViewable) continue;
    char* name = nullptr;
    std::string title;
    if (XFetchName(d, children[i], &name) && name != nullptr) {
      title = name;
      XFree(name);
    }
    out.push_back({title, attrs.width, attrs.height, windowPid(d, children[i])});
  }
  if (children) XFree(children);
  return out;
}

// Taking the arguments by value gives writable strings that live until the spawn returns, as argv
// points into them. An empty list leaves just the closing null, so the program is started without
// even a name. The result is -1 when the spawn fails.
pid_t launch(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, VELLISAR_BUNDLE_EXE, nullptr, nullptr, argv.data(), environ) != 0) {
    return -1;
  }
  return pid;
}

// The process must be a child of the test and the id positive, since kill treats -1 as every
// process it may signal. The wait blocks until the child has ended and also reaps it.
void stop(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    // Skipping leaves SetUp at once and the test body is not run, but TearDown still is, hence its
    // check for a null display.
    if (display_ == nullptr) GTEST_SKIP() << "no X display";
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  // Polls for up to 20 seconds and returns the last round's finds, which may be fewer than asked
  // for, so the caller has to check the number.
  std::vector<WindowInfo> waitForWindows(const std::set<long>& pids) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<WindowInfo> found;
    while (std::chrono::steady_clock::now() < end) {
      // Each round starts afresh, otherwise a window seen twice would count as two.
      found.clear();
      for (const auto& w : viewableTopLevels(display_)) {
        if (pids.count(w.pid)) found.push_back(w);
      }
      if (found.size() >= pids.size()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return found;
  }

  Display* display_ = nullptr;
  // A place for the version and event numbers that XTestQueryExtension insists on returning.
  int ignored_ = 0;
};

TEST_F(BundleTest, TwoLaunchesOpenTwoIndependentWindowsOf1280x720TitledVellisar) {
  pid_t a = launch({"vellisar"});
  // The unknown flag shows that extra arguments do not prevent the start.
  pid_t b = launch({"vellisar", "--some-flag"});
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  auto windows = waitForWindows({a, b});
  // Both processes are stopped before the windows are judged, so a failed check does not leave
  // them running.
  stop(a);
  stop(b);
  ASSERT_EQ(windows.size(), 2u);
  for (const auto& w : windows) {
    EXPECT_EQ(w.title, "vellisar");
    EXPECT_EQ(w.width, 1280);
    EXPECT_EQ(w.height, 720);
  }
  // Two windows of a single process would also satisfy the count, so the owners are compared.
  EXPECT_NE(windows[0].pid, windows[1].pid);
}

TEST_F(BundleTest, EmptyArgumentVectorStillOpensTheWindow) {
  pid_t pid = launch({});
  ASSERT_GT(pid, 0);
  auto windows = waitForWindows({pid});
  int status = 0;
  // With WNOHANG the call returns 0 while the child runs and its id once it has ended. In the
  // latter case the child is already reaped, so stop must not be called for it.
  const bool exited = waitpid(pid, &status, WNOHANG) == pid;
  if (!exited) stop(pid);
  EXPECT_FALSE(exited) << "the launcher ended early";
  EXPECT_EQ(windows.size(), 1u);
}

// A run of the bundle with a home of its own, its stderr kept in a file.
class BundleRun {
 public:
  explicit BundleRun(const std::filesystem::path& home) : stderrFile_(home / "stderr.txt") {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      // The inherited values are left out because a lookup normally finds the first of two equal
      // names, and the new ones are appended at the end.
      if (entry.starts_with("HOME=") || entry.starts_with("XDG_DATA_HOME=")) continue;
      env.push_back(entry);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    std::vector<char*> envp;
    // The pointers are taken once the list is complete; a later push_back could move the strings
    // and leave them dangling.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VELLISAR_BUNDLE_EXE;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file is opened in the child alone and emptied at each start, so a second run in the same
    // home does not see the first one's messages.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrFile_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, VELLISAR_BUNDLE_EXE, &actions, nullptr, argv, envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~BundleRun() {
    // Covers a test that gave up early. After waitForExit has reaped the child its id may belong
    // to another process, so it is left alone.
    if (pid_ > 0 && !status_) stop(pid_);
  }

  pid_t pid() const { return pid_; }
  // The exit status once the process has ended within `limit`; none while it still runs.
  std::optional<int> waitForExit(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!status_ && std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // A death by signal is reported as a shell does it: signal 11 gives 139, so a crash cannot
        // pass for the clean status 0. The stored status also makes later calls return at once.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    return status_;
  }
  std::string stderrText() const {
    std::ifstream in(stderrFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path stderrFile_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

std::optional<Window> viewableWindowOf(Display* d, pid_t pid) {
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned int n = 0;
  std::optional<Window> found;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return found;
  // The loop ends at the first match instead of returning, so the list of children is still freed.
  for (unsigned int i = 0; i < n && !found; ++i) {
    XWindowAttributes attrs;
    if (XGetWindowAttributes(d, children[i], &attrs) && attrs.map_state == IsViewable &&
        windowPid(d, children[i]) == pid) {
      found = children[i];
    }
  }
  if (children) XFree(children);
  return found;
}

// What a window manager's close button sends.
void sendDeleteWindow(Display* d, Window w) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // The window manager protocol puts the request in the first slot and a time stamp in the second.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server delivers the event to the client that created the
  // window.
  XSendEvent(d, w, False, NoEventMask, &event);
  // Sending merely queues the request, and the test may next wait without making another Xlib
  // call.
  XFlush(d);
}

struct Pixel {
  int r, g, b;
};

Pixel pixelAt(Display* d, Window w, int x, int y) {
  XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  // A failed read counts as black, which neither felt test accepts, so callers that poll simply
  // try again.
  if (image == nullptr) return {0, 0, 0};
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  // Takes the pixel as 0xRRGGBB: 0x2E7D32 splits into 46, 125 and 50, which isFelt accepts because
  // 125 exceeds both 86 and 70.
  return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
          static_cast<int>(p & 0xff)};
}

bool isGold(Pixel p) { return p.r > 170 && p.g > 120 && p.g < 200 && p.b < 110; }
bool isFelt(Pixel p) { return p.g > p.r + 40 && p.g > p.b + 20; }
// Excludes the other felt: here blue must lead green by more than 50, there green must lead blue.
// A pixel of 20, 70, 140 passes this test and fails isFelt.
bool isBlueFelt(Pixel p) { return p.b > p.g + 50 && p.g > p.r + 30; }

// The vertical centres of the main menu's gold buttons, top to bottom, on a line left of the
// title's logo so that only the buttons cross it.
std::vector<int> menuButtonRows(Display* d, Window w) {
  XWindowAttributes attrs;
  XGetWindowAttributes(d, w, &attrs);
  const int x = attrs.width / 2 - 130;
  // One column is fetched in a single request instead of asking the server for every pixel. For a
  // window 1280 wide the column is at x = 510.
  XImage* image = XGetImage(d, w, x, 0, 1, attrs.height, AllPlanes, ZPixmap);
  std::vector<int> rows;
  if (image == nullptr) return rows;
  int start = -1;
  // Goes one step past the last row, where gold is false, so that a button touching the lower edge
  // is closed too.
  for (int y = 0; y <= attrs.height; ++y) {
    bool gold = false;
    if (y < attrs.height) {
      const unsigned long p = XGetPixel(image, 0, y);
      gold = isGold({static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                     static_cast<int>(p & 0xff)});
    }
    if (gold && start < 0) start = y;
    if (!gold && start >= 0) {
      // Runs under 30 rows are dropped as too thin for a button. Gold from row 300 to 347 ends at
      // y = 348, which is 48 rows with the centre at 324.
      if (y - start >= 30) rows.push_back((start + y) / 2);
      start = -1;
    }
  }
  XDestroyImage(image);
  return rows;
}

// The bundle's window closed the way a window manager closes it, at the menu and in a game.
class WindowCloseTest : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    // The skip in the base class returns from that function alone, so it has to be asked for here
    // before a directory is made.
    if (IsSkipped()) return;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vellisar-close-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs the string's own buffer.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
  }
  void TearDown() override {
    // The path is empty when SetUp ended before the directory existed.
    if (!home_.empty()) std::filesystem::remove_all(home_);
    BundleTest::TearDown();
  }

  bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // One more look after the deadline, in case the condition came true during the last sleep.
    return done();
  }
  // The window's menu once it shows `count` buttons and has held still for a moment (the splash
  // has faded and the buttons take taps).
  std::vector<int> waitForMenu(Window w, size_t count) {
    std::vector<int> rows;
    // The outcome is not examined here: a menu that did not appear shows in the rows read
    // afterwards, which the caller counts.
    waitUntil([&] { return menuButtonRows(display_, w).size() == count; },
              std::chrono::seconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    rows = menuButtonRows(display_, w);
    return rows;
  }
  void clickAt(Window w, int x, int y) {
    Window child;
    int rx = 0, ry = 0;
    // The fake pointer works in screen coordinates, so the point inside the window is translated
    // first. The pointer must move before the button goes down, or the press would land wherever
    // it was.
    XTranslateCoordinates(display_, w, DefaultRootWindow(display_), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(display_, -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
  }
  // Presses New Game on the window's fresh menu of three buttons; whether the table opened on a
  // felt that `felt` takes.
  bool openNewGame(Window w, bool (*felt)(Pixel)) {
    const auto rows = waitForMenu(w, 3);
    EXPECT_EQ(rows.size(), 3u);
    // EXPECT_EQ records a failure but carries on, so this return is what guards rows[0].
    if (rows.size() != 3) return false;
    XWindowAttributes attrs;
    XGetWindowAttributes(display_, w, &attrs);
    clickAt(w, attrs.width / 2, rows[0]);
    // Samples a point near the left edge at half height, and keeps sampling until the table has
    // been drawn there.
    return waitUntil([&] { return felt(pixelAt(display_, w, 20, attrs.height / 2)); },
                     std::chrono::seconds(20));
  }
  // Closes the run's window and expects a clean end.
  void closeAndExpectCleanExit(BundleRun& run, Window w) {
    sendDeleteWindow(display_, w);
    const auto status = run.waitForExit(std::chrono::seconds(20));
    // A failed assertion leaves this helper but not the test that called it.
    ASSERT_TRUE(status.has_value()) << "still running after the window was closed";
    EXPECT_EQ(*status, 0);
    const std::string errors = run.stderrText();
    EXPECT_EQ(errors.find("CRITICAL"), std::string::npos) << errors;
    // A start without a crash-report endpoint or a sound device is no failure: a plain line
    // each, no stack trace and nothing from the sound driver's own library.
    EXPECT_EQ(errors.find("#0 "), std::string::npos) << errors;
    EXPECT_EQ(errors.find("ALSA lib"), std::string::npos) << errors;
  }
  std::filesystem::path settingsFile() const {
    // BundleRun points XDG_DATA_HOME at the data directory under home_, and the program's own
    // directory lies below that.
    return home_ / "data" / "net.vellisar.vellisar" / "settings.json";
  }
  std::string storedSettings() const {
    // A file that does not exist yet reads as an empty text, so the tests can poll it from the
    // start.
    std::ifstream in(settingsFile());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path home_;
};

TEST_F(WindowCloseTest, ClosingAtTheMenuAndInAGameEndsCleanlyAndKeepsTheGame) {
  if (!XTestQueryExtension(display_, &ignored_, &ignored_, &ignored_, &ignored_)) {
    GTEST_SKIP() << "no XTEST";
  }
  {
    SCOPED_TRACE("at the menu");
    // The three blocks share one home, so what a run stores is there for the next. Each run ends
    // with its block, before another one starts.
    BundleRun run(home_);
    ASSERT_GT(run.pid(), 0);
    std::optional<Window> w;
    // The lambda stores what it finds in w, so the window is at hand once the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (w = viewableWindowOf(display_, run.pid())).has_value(); },
                          std::chrono::seconds(20)));
    // New Game, Play Online, Settings: no game is saved yet.
    ASSERT_EQ(waitForMenu(*w, 3).size(), 3u);
    closeAndExpectCleanExit(run, *w);
  }
  {
    SCOPED_TRACE("in a game");
    BundleRun run(home_);
    std::optional<Window> w;
    ASSERT_TRUE(waitUntil([&] { return (w = viewableWindowOf(display_, run.pid())).has_value(); },
                          std::chrono::seconds(20)));
    ASSERT_TRUE(openNewGame(*w, isFelt)) << "the table did not open";
    // The deal is under way, so the game is saved.
    ASSERT_TRUE(waitUntil([&] { return storedSettings().find("game_state") != std::string::npos; },
                          std::chrono::seconds(20)));
    closeAndExpectCleanExit(run, *w);
  }
  {
    SCOPED_TRACE("after the game was closed");
    BundleRun run(home_);
    std::optional<Window> w;
    ASSERT_TRUE(waitUntil([&] { return (w = viewableWindowOf(display_, run.pid())).has_value(); },
                          std::chrono::seconds(20)));
    // Continue comes first: the game closed with its window is there to resume.
    EXPECT_EQ(waitForMenu(*w, 4).size(), 4u);
    closeAndExpectCleanExit(run, *w);
  }
}

TEST_F(WindowCloseTest, RulesStoredNestedTooDeepGiveTheMenuAndKeepTheOtherSettings) {
  if (!XTestQueryExtension(display_, &ignored_, &ignored_, &ignored_, &ignored_)) {
    GTEST_SKIP() << "no XTEST";
  }
  // The rules are a JSON text kept inside a string: the file itself nests one level.
  const std::string rules = R"({\"x\":)" + std::string(100000, '[') + std::string(100000, ']') +
                            R"(,\"winningScore\":500,\"y\":1})";
  // The program has not run in this home yet, so the directory for its settings must be made by
  // hand.
  std::filesystem::create_directories(settingsFile().parent_path());
  // The temporary stream closes at the end of the statement, so the whole file is on disk before
  // the bundle starts.
  std::ofstream(settingsFile()) << R"({"set_language": "russian", "set_table_felt": "blue", )"
                                << R"("set_rules": ")" << rules << "\"}";
  BundleRun run(home_);
  std::optional<Window> w;
  ASSERT_TRUE(waitUntil([&] { return (w = viewableWindowOf(display_, run.pid())).has_value(); },
                        std::chrono::seconds(20)));
  // A blue table proves that the felt was read from the same file as the unusable rules. The
  // Russian menu is no obstacle, since buttons are found by colour.
  EXPECT_TRUE(openNewGame(*w, isBlueFelt)) << "the table did not open on the stored felt";
  closeAndExpectCleanExit(run, *w);
  EXPECT_NE(run.stderrText().find("Discarding corrupted rules: nested deeper than 32 levels"),
            std::string::npos);
  // Nothing stored is lost: the file is neither moved aside nor stripped of the rules.
  const std::string kept = storedSettings();
  // The rules must appear character for character, with their escaped quotes, so even a rewritten
  // file has to carry the refused text along.
  EXPECT_NE(kept.find(rules), std::string::npos);
  EXPECT_NE(kept.find(R"("set_language": "russian")"), std::string::npos);
  // A single directory entry means that no backup or temporary file was left beside the settings.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(settingsFile().parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
