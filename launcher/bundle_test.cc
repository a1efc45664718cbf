// Starts the real bundle under the test's display and looks at the windows it opens.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct WindowInfo {
  std::string title;
  int width;
  int height;
  long pid;
};

long windowPid(Display* d, Window w) {
  Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
  if (pidAtom == None) return -1;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && count == 1) {
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return pid;
}

std::vector<WindowInfo> viewableTopLevels(Display* d) {
  std::vector<WindowInfo> out;
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes attrs;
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

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) GTEST_SKIP() << "no X display";
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  std::vector<WindowInfo> waitForWindows(const std::set<long>& pids) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<WindowInfo> found;
    while (std::chrono::steady_clock::now() < end) {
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
};

TEST_F(BundleTest, TwoLaunchesOpenTwoIndependentWindowsOf1280x720TitledVellisar) {
  pid_t a = launch({"vellisar"});
  pid_t b = launch({"vellisar", "--some-flag"});
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  auto windows = waitForWindows({a, b});
  stop(a);
  stop(b);
  ASSERT_EQ(windows.size(), 2u);
  for (const auto& w : windows) {
    EXPECT_EQ(w.title, "vellisar");
    EXPECT_EQ(w.width, 1280);
    EXPECT_EQ(w.height, 720);
  }
  EXPECT_NE(windows[0].pid, windows[1].pid);
}

TEST_F(BundleTest, EmptyArgumentVectorStillOpensTheWindow) {
  pid_t pid = launch({});
  ASSERT_GT(pid, 0);
  auto windows = waitForWindows({pid});
  int status = 0;
  const bool exited = waitpid(pid, &status, WNOHANG) == pid;
  if (!exited) stop(pid);
  EXPECT_FALSE(exited) << "the launcher ended early";
  EXPECT_EQ(windows.size(), 1u);
}

}  // namespace
