#pragma once
#include <filesystem>
#include <string_view>

namespace vellisar {

// The desktop application id; the launcher registers the same one.
inline constexpr std::string_view kApplicationId = "net.vellisar.vellisar";

// Where the application keeps its data: $XDG_DATA_HOME/<application id>, or
// ~/.local/share/<application id> when XDG_DATA_HOME is unset or not an absolute path.
std::filesystem::path applicationDataDirectory(std::string_view applicationId = kApplicationId);

}  // namespace vellisar
