#pragma once
#include <gtkmm/widget.h>

#include "base/scheduler.h"

namespace vellisar {

// Gives the controls beneath it their timers (a test's virtual clock, for instance).
class SchedulerScope {
 public:
  virtual ~SchedulerScope() = default;
  virtual Scheduler& scheduler() = 0;
};

// The scheduler of the nearest SchedulerScope above `widget`, else the GLib loop's.
Scheduler& schedulerOf(const Gtk::Widget& widget);

}  // namespace vellisar
