/*
 * Chooses the title bar style from plain values, without touching GTK, so no display is needed.
 */
#include "launcher/title_bar.h"

#include <glib.h>

namespace vellisar {

TitleBarKind chooseTitleBar(bool hasScreen, bool isX11Screen, const char* windowManagerName) {
  // g_strcmp0 accepts null.
  if (hasScreen && isX11Screen && g_strcmp0(windowManagerName, "GNOME Shell") != 0) {
    return TitleBarKind::plainTitle;
  }
  return TitleBarKind::headerBar;
}

}  // namespace vellisar
