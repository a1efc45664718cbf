// A stand-in application library: it records the arguments it was given and, when asked
// through the environment, keeps its first frame held.
#include <cstdlib>
#include <string>
#include <vector>

#include "embedding/app_entry.h"

namespace {
std::vector<std::string> recorded;
int calls = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) void vellisar_app_main(const VlAppHost* host) {
  ++calls;
  recorded.assign(host->argv, host->argv + host->argc);
  host->hold_first_frame(host->view);
  host->set_root_widget(host->view, gtk_label_new("test app"));
  if (std::getenv("VELLISAR_TEST_KEEP_HOLD") == nullptr) host->release_first_frame(host->view);
}

extern "C" __attribute__((visibility("default"))) const std::vector<std::string>*
test_app_recorded_arguments(int* callCount) {
  *callCount = calls;
  return &recorded;
}
