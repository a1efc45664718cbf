// Sets the GUI test environment up, prints the test home it made, then ends the way its argument
// says: "exit", "fail" (status 1), "abort" or "kill". The harness test reads what it leaves.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/gui_harness.h"

int main(int argc, char** argv) {
  vellisar::testing::initGuiTestEnvironment();
  std::printf("%s\n", g_getenv("XDG_CONFIG_HOME"));
  std::fflush(stdout);
  const std::string end = argc > 1 ? argv[1] : "exit";
  if (end == "abort") std::abort();
  if (end == "kill") std::raise(SIGKILL);
  return end == "fail" ? 1 : 0;
}
