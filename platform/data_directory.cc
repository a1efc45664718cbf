#include "platform/data_directory.h"

#include <glib.h>

#include <cstdlib>

namespace vellisar {

std::filesystem::path applicationDataDirectory(std::string_view applicationId) {
  // The lookups are made afresh on every call (g_get_user_data_dir caches the first answer).
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home != nullptr && *home != '\0' ? home : g_get_home_dir()) /
           ".local" / "share";
  }
  return base / std::string(applicationId);
}

}  // namespace vellisar
