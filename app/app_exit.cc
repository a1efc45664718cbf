/*
 * Quits in a fixed order: quitApp has the windows hidden, waits for an idle turn, waits for the
 * store's flush and only then ends the process, since nothing can run after that.
 */
#include "app/app_exit.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>

#include "base/guard.h"

namespace vellisar {

namespace {

class DesktopExit : public AppExit {
 public:
  Future<void> closeApplication() override {
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next) gtk_widget_hide(GTK_WIDGET(w->data));
    g_list_free(windows);
    // Closed once the loop has turned and the hide reached the display.
    Completer<void> closed;
    // closed is gone by the time this runs, so the callback keeps its own copy.
    Glib::signal_idle().connect_once(
        [closed]() mutable { guardCallback("application close", [&] { closed.complete(); }); });
    return closed.future();
  }
  void exitProcess(int status) override {
    std::fflush(nullptr);
    _exit(status);
  }
};

AppExit* installedExit = nullptr;

}  // namespace

AppExit& appExit() {
  static DesktopExit desktop;
  return installedExit != nullptr ? *installedExit : desktop;
}

void setAppExit(AppExit* exit) { installedExit = exit; }

// Both references are used again after a wait, so they must outlive the task.
Task<void> quitApp(KeyValueStore& store, AppExit& exit) {
  auto closed = exit.closeApplication();
  co_await closed;
  auto flushed = store.flush();
  co_await flushed;
  exit.exitProcess(0);
}

}  // namespace vellisar
