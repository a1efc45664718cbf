#pragma once
#include <functional>
#include <memory>

#include "game/saved_match.h"
#include "toolkit/navigator.h"

namespace vellisar {

// The page of a saved single-player game resumed. The table supplies it at start-up, so the
// shell opens it without knowing the table.
using ResumedTablePageBuilder = std::function<std::shared_ptr<Gtk::Widget>(SavedMatch)>;
void setResumedTablePage(ResumedTablePageBuilder builder);

// The route of that page under the name "/game"; a StateError while none was supplied.
std::unique_ptr<PageRoute<>> resumedTableRoute(SavedMatch saved);

}  // namespace vellisar
