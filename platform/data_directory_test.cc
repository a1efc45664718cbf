/*
 * Checks the data directory under controlled values of HOME and XDG_DATA_HOME. A scope guard sets
 * each variable and restores it afterwards, so the cases do not affect each other or later tests.
 */
#include "platform/data_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vellisar {
namespace {

// Sets or unsets an environment variable for the scope of one case.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied, because setenv and unsetenv may invalidate the pointer from getenv. No value means
    // the variable was unset, which differs from empty.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataDirectoryTest, XdgDataHomeWhenAbsoluteElseHomeLocalShare) {
  struct Case {
    const char* xdg;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/xdg", "/data/xdg/net.vellisar.vellisar"},
      {nullptr, "/home/tester/.local/share/net.vellisar.vellisar"},
      {"", "/home/tester/.local/share/net.vellisar.vellisar"},
      {"relative/dir", "/home/tester/.local/share/net.vellisar.vellisar"},
  };
  ScopedEnv home("HOME", "/home/tester");
  for (const auto& c : cases) {
    // Restored at the end of each pass, while HOME stays fixed for the whole table.
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(applicationDataDirectory().string(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

}  // namespace
}  // namespace vellisar
