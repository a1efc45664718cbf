#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace vellisar {

// Registers every font file (.ttf, .otf) of `directory` with fontconfig for this process and
// makes the default Pango font map see them; runs before the first frame. Returns the files
// registered. A missing directory or a file fontconfig refuses gets a log line: the text then
// falls back to the desktop's fonts.
std::vector<std::filesystem::path> registerAppFonts(const std::filesystem::path& directory);

// The family the default font map picks for `family` ("Ropa" gives "Ropa" once registered).
std::string resolvedFontFamily(const std::string& family);

}  // namespace vellisar
