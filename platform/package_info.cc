/*
 * Builds the PackageInfo from constants fixed at build time, leaving installerId unset when its
 * constant is empty.
 */
#include "platform/package_info.h"

#include "platform/package_info_values.h"

namespace vellisar {

Task<PackageInfo> readPackageInfo() {
  PackageInfo info{kPackageAppName, kPackageVersion, kPackageBuildNumber, std::nullopt};
  if (*kPackageInstallerId != '\0') info.installerId = kPackageInstallerId;
  co_return info;
}

}  // namespace vellisar
