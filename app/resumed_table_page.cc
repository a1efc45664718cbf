/*
 * Keeps one page builder in a function-local static, which exists from its first use, and wraps it
 * into routes on request.
 */
#include "app/resumed_table_page.h"

#include "base/errors.h"

namespace vellisar {
namespace {
ResumedTablePageBuilder& builderSlot() {
  static ResumedTablePageBuilder builder;
  return builder;
}
}  // namespace

void setResumedTablePage(ResumedTablePageBuilder builder) { builderSlot() = std::move(builder); }

std::unique_ptr<PageRoute<>> resumedTableRoute(SavedMatch saved) {
  const ResumedTablePageBuilder& builder = builderSlot();
  if (!builder) throw StateError("no table page to resume a saved game on");
  // The route copies the builder, so replacing it later leaves this route unchanged.
  return std::make_unique<PageRoute<>>(
      "/game", [builder, saved = std::move(saved)] { return builder(saved); });
}

}  // namespace vellisar
