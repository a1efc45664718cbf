#pragma once
// The real application root in a window under Xvfb, for the GUI tests that go through the shell:
// the exit service and the launcher's view installed, the root on a virtual clock past its splash.
#include <glib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_exit.h"
#include "app/app_root.h"
#include "app/first_frame.h"
#include "app/menu_screen_state.h"
#include "app/saved_match_store.h"
#include "testing/app_gui_test.h"
#include "testing/memory_key_value_store.h"

namespace vellisar::testing {

// The launcher's view as the menu finds its assets through it.
class AssetsBinding : public UiBinding {
 public:
  void holdFirstFrame() override {}
  void releaseFirstFrame() override {}
  void attachRoot(Gtk::Widget&) override {}
  FrameCallbacks& frameCallbacks() override { return frames; }
  std::filesystem::path assetsDirectory() const override { return VELLISAR_ASSETS_DIR; }
  ManualFrameCallbacks frames;
};

class AppRootFixture : public AppGuiTest {
 protected:
  // Where the test's quits go.
  virtual AppExit& appExit() = 0;

  void SetUp() override {
    AppGuiTest::SetUp();
    setAppExit(&appExit());
    setUiBinding(&binding_);
    settings_.setLanguage(AppLanguage::english);
  }
  void TearDown() override {
    window().remove();
    root_.reset();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    setAppExit(nullptr);
    setUiBinding(nullptr);
    resumeTablePage() = nullptr;
    AppGuiTest::TearDown();
  }

  // The root over `options`' routes on the test's clock and frames, mounted and past its splash.
  void openRoot(AppRootOptions options, int width, int height) {
    options.scheduler = &clock_;
    options.frames = &frames_;
    options.preferredLocales = [] { return std::vector<Locale>{}; };
    root_ = std::make_unique<AppRoot>(settings_, std::move(options));
    mount(*root_, width, height);
    clock_.advance(Millis(1000));
    frames_.runFrame();
    clock_.advance(Millis(2000));
    settle(window());
  }

  Navigator& navigator() { return root_->navigator(); }
  bool topIs(const std::string& name) {
    return navigator().topRoute() != nullptr && navigator().topRoute()->name() == name;
  }

  MemoryKeyValueStore kv_;
  SettingsStore settings_{kv_};
  KeyValueSavedMatchStore saved_{kv_};
  VirtualScheduler clock_;
  ManualFrameCallbacks frames_;
  AssetsBinding binding_;
  std::unique_ptr<AppRoot> root_;
};

}  // namespace vellisar::testing
