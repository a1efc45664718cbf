/*
 * Drives a view in a window that is never shown, with a small test library as the application.
 * Each test builds the view, mostly spins the main loop so that the idle load and the frame timer
 * can run, and then checks the signal count or what the library recorded. The library stays loaded
 * between tests in one process, so its call counter grows from test to test. The death tests run
 * the failing loads in a child process, because those end in exit.
 */
#include "embedding/view.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "embedding/plugin_services.h"

namespace {

std::vector<std::string> recordedArguments(int* calls) {
  // RTLD_NOLOAD gives a handle only if the library is already in the process, so this reads the
  // same statics the view's load filled. When it isn't loaded, the result is empty and calls is
  // left as it was.
  void* lib = dlopen(TEST_APP_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (lib == nullptr) return {};
  using Fn = const std::vector<std::string>* (*)(int*);
  auto fn = reinterpret_cast<Fn>(dlsym(lib, "test_app_recorded_arguments"));
  auto out = *fn(calls);
  // Drops just the reference taken above; the list was copied before that.
  dlclose(lib);
  return out;
}

class ViewTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  // A hidden window with a view on a project that loads the test library.
  VlView* makeView(char** args, const char* library = TEST_APP_LIBRARY) {
    VlProject* project = vl_project_new();
    vl_project_set_application_library_path(project, library);
    vl_project_set_entrypoint_arguments(project, args);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    VlView* view = vl_view_new(project);
    // The view holds its own reference to the project.
    g_object_unref(project);
    gtk_widget_show(GTK_WIDGET(view));
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view));
    g_signal_connect(view, "first-frame",
                     G_CALLBACK(+[](VlView*, gpointer data) { ++*static_cast<int*>(data); }),
                     &firstFrames_);
    // Realizing queues the load without mapping the view, so frames come from its timer. The
    // signal is connected before this, so no emission is missed.
    gtk_widget_realize(GTK_WIDGET(view));
    return view;
  }

  // Spins the main loop for `ms` or until `done` holds.
  void spin(int ms, bool (*done)(ViewTest*) = nullptr) {
    // The clock counts microseconds: 3000 ms becomes 3,000,000.
    const gint64 end = g_get_monotonic_time() + ms * 1000;
    while (g_get_monotonic_time() < end && !(done && done(this))) {
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
  }

  void TearDown() override {
    // The window is still null in the parent process of a death test, where makeView runs only in
    // the child.
    if (window_ != nullptr) gtk_widget_destroy(window_);
    g_unsetenv("VELLISAR_TEST_KEEP_HOLD");
  }

  GtkWidget* window_ = nullptr;
  // Public, since the lambdas reach it through a ViewTest pointer, which protected access from a
  // derived test would not allow.
  int firstFrames_ = 0;
};

TEST_F(ViewTest, ArgumentsReachTheEntryPointVerbatimAndInOrder) {
  // The empty string must survive as an argument: only the null pointer ends the list, so five
  // arguments arrive.
  const char* args[] = {"--fullscreen", "-x", "plain", "two words", "", nullptr};
  VlView* view = makeView(const_cast<char**>(args));
  spin(3000, [](ViewTest* t) { return t->firstFrames_ > 0; });
  int calls = 0;
  EXPECT_EQ(recordedArguments(&calls),
            (std::vector<std::string>{"--fullscreen", "-x", "plain", "two words", ""}));
  EXPECT_EQ(firstFrames_, 1);
  EXPECT_TRUE(vl_view_first_frame_emitted(view));

  // 100 ms leaves room for six more 16 ms ticks, in which a repeated signal would show.
  spin(100);
  EXPECT_EQ(firstFrames_, 1) << "first-frame is emitted once";
}

TEST_F(ViewTest, NoArgumentsGiveAnEmptyList) {
  makeView(nullptr);
  spin(3000, [](ViewTest* t) { return t->firstFrames_ > 0; });
  int calls = 0;
  EXPECT_TRUE(recordedArguments(&calls).empty());
  // Earlier tests may have run the same library, so the count can be above 1.
  EXPECT_GE(calls, 1);
}

TEST_F(ViewTest, HeldFirstFrameIsNotEmittedUntilReleased) {
  g_setenv("VELLISAR_TEST_KEEP_HOLD", "1", TRUE);
  VlView* view = makeView(nullptr);
  // The application's hold keeps the count at 1, so no frame is scheduled until the release below
  // brings it to 0.
  spin(400);
  EXPECT_EQ(firstFrames_, 0);
  EXPECT_FALSE(gtk_widget_get_visible(window_));
  vl_view_release_first_frame(view);
  spin(3000, [](ViewTest* t) { return t->firstFrames_ > 0; });
  EXPECT_EQ(firstFrames_, 1);
}

TEST_F(ViewTest, PublishedServicesAreFoundByName) {
  // The loop is not spun here: the registry works before the application has loaded.
  VlView* view = makeView(nullptr);
  g_autoptr(VlPluginRegistrar) registrar =
      vl_plugin_registry_get_registrar_for_plugin(VL_PLUGIN_REGISTRY(view), "demo");
  static int marker = 7;
  vl_plugin_registrar_publish_service(registrar, "demo/service", &marker, nullptr);
  EXPECT_EQ(vl_view_lookup_service(view, "demo/service"), &marker);
  EXPECT_EQ(vl_view_lookup_service(view, "other"), nullptr);
  EXPECT_STREQ(vl_plugin_registrar_get_plugin_name(registrar), "demo");
}

using ViewDeathTest = ViewTest;

TEST_F(ViewDeathTest, MissingLibraryIsAClearErrorAndAFailingExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        makeView(nullptr, "/nonexistent/libgameapp.so");
        spin(3000);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "cannot load the application library");
}

TEST_F(ViewDeathTest, LibraryWithoutEntryPointIsAClearError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        makeView(nullptr, "libm.so.6");
        spin(3000);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "no entry point");
}

}  // namespace
