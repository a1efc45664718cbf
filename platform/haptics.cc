#include "platform/haptics.h"

namespace vellisar {

// A desktop has nothing to give the impulse with, and such impulses are ignored silently.
Task<void> DesktopHaptics::perform(Haptic) { co_return; }

}  // namespace vellisar
