#pragma once
#include "base/future.h"
#include "base/task.h"
#include "platform/key_value_store.h"

namespace vellisar {

// How the application ends: the desktop's request to close it, then the end of the process.
// Tests put a fake in its place.
class AppExit {
 public:
  virtual ~AppExit() = default;
  // Completes once the application's windows are closed.
  virtual Future<void> closeApplication() = 0;
  virtual void exitProcess(int status) = 0;
};

// The process's: hides every window, then ends the process at once (stdio flushed, no
// destructors: nothing of GTK's teardown can change the status).
AppExit& appExit();
// Tests' fake; null brings the real one back.
void setAppExit(AppExit* exit);

// Closes the application, waits until every setting and the saved game written so far are on
// disk, and ends the process with status 0.
Task<void> quitApp(KeyValueStore& store, AppExit& exit = appExit());

}  // namespace vellisar
