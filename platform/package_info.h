#pragma once
#include <functional>
#include <optional>
#include <string>

#include "base/task.h"

namespace vellisar {

// What the application knows of its own package. The version comes from the project, the
// build number and the installer id are build settings (VELLISAR_BUILD_NUMBER,
// VELLISAR_INSTALLER_ID); no installer id stands for a release installation.
struct PackageInfo {
  std::string appName;
  std::string version;
  std::string buildNumber;
  std::optional<std::string> installerId;
};

// Reads the package information; fails when it cannot be had.
using PackageInfoReader = std::function<Task<PackageInfo>()>;

// This build's package information.
Task<PackageInfo> readPackageInfo();

}  // namespace vellisar
