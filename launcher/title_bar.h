#pragma once

namespace vellisar {

enum class TitleBarKind { plainTitle, headerBar };

// A plain title only on an X11 screen whose window manager is not "GNOME Shell" (a missing
// name counts as different); a header bar everywhere else.
TitleBarKind chooseTitleBar(bool hasScreen, bool isX11Screen, const char* windowManagerName);

}  // namespace vellisar
