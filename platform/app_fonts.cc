/*
 * Adds font files to the process's fontconfig setup and asks Pango which family it ends up with.
 * Both functions work on Pango's default Cairo font map, so a registration affects later lookups.
 */
#include "platform/app_fonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <system_error>

#include "base/debug_log.h"

namespace vellisar {

std::vector<std::filesystem::path> registerAppFonts(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const auto extension = entry.path().extension();
    // The comparison is case-sensitive: "A.ttf" is taken, "A.TTF" is skipped. Subdirectories are
    // not searched.
    if (entry.is_regular_file() && (extension == ".ttf" || extension == ".otf")) {
      files.push_back(entry.path());
    }
  }
  // A directory that cannot be opened yields an end iterator, so the loop is skipped and the error
  // shows up here.
  if (error) {
    debugLog("fonts: cannot read " + directory.string() + ": " + error.message());
    return {};
  }
  // Directory order is unspecified; sorting makes registration and result repeatable.
  std::sort(files.begin(), files.end());
  std::vector<std::filesystem::path> registered;
  for (const auto& file : files) {
    const auto* name = reinterpret_cast<const FcChar8*>(file.c_str());
    if (FcConfigAppFontAddFile(FcConfigGetCurrent(), name)) {
      registered.push_back(file);
    } else {
      debugLog("fonts: fontconfig refused " + file.string());
    }
  }
  // A font map made before the registration keeps its old view of the fonts otherwise.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
  return registered;
}

std::string resolvedFontFamily(const std::string& family) {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  // Parses a whole description, so "Ropa Bold" asks for family Ropa in bold.
  PangoFontDescription* wanted = pango_font_description_from_string(family.c_str());
  std::string result;
  if (PangoFont* font = pango_font_map_load_font(map, context, wanted)) {
    PangoFontDescription* got = pango_font_describe(font);
    // The name belongs to got, so it is copied before got is freed. Without a font or a name the
    // result stays empty.
    if (const char* name = pango_font_description_get_family(got)) result = name;
    pango_font_description_free(got);
    g_object_unref(font);
  }
  pango_font_description_free(wanted);
  g_object_unref(context);
  return result;
}

}  // namespace vellisar
