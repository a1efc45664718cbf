#include "platform/haptics.h"

#include <string>

#include "base/debug_log.h"

namespace vellisar {

std::string_view hapticName(Haptic haptic) {
  switch (haptic) {
    case Haptic::selectionClick:
      return "selection click";
    case Haptic::mediumImpact:
      return "medium impact";
  }
  return "unknown";
}

Task<void> DesktopHaptics::perform(Haptic haptic) {
  debugLog("Haptic feedback: " + std::string(hapticName(haptic)));
  co_return;
}

}  // namespace vellisar
