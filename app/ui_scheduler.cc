/*
 * Climbs the parent chain, starting with the widget itself, and falls back to one function-local
 * scheduler shared by all callers.
 */
#include "app/ui_scheduler.h"

#include <gtkmm/container.h>

namespace vellisar {

Scheduler& schedulerOf(const Gtk::Widget& widget) {
  for (auto* w = const_cast<Gtk::Widget*>(&widget); w != nullptr; w = w->get_parent()) {
    if (auto* scope = dynamic_cast<SchedulerScope*>(w)) return scope->scheduler();
  }
  static GlibScheduler loop;
  return loop;
}

}  // namespace vellisar
