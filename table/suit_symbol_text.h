#pragma once
#include <cairomm/surface.h>
#include <gtkmm/label.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/app_theme.h"

namespace vellisar {

// A run of a log line: plain text, or one suit symbol shown as its picture.
struct SuitTextPiece {
  std::string text;
  bool suit = false;
  bool operator==(const SuitTextPiece&) const = default;
};

// The text cut at each of "♠", "♣", "♦", "♥": every symbol is a piece of its own, the text
// between them one piece each (never an empty one).
std::vector<SuitTextPiece> suitSymbolPieces(std::string_view text);

// The picture name of a suit symbol ("spades", "clubs", "diamonds", "hearts"), or "" for any
// other text.
std::string_view suitImageName(std::string_view symbol);

// The status picture "assets/images/status/<name>.png", read once per run; null when the asset
// is missing. Read from the bundle's assets unless a test named another folder.
Cairo::RefPtr<Cairo::ImageSurface> statusImage(const std::string& name);
void setStatusImageFolder(const std::string& assetsDirectory);
// The assets folder the pictures are read from.
std::string statusImageFolder();

// Shows `text` as one paragraph of `label` in `colour`, each suit symbol drawn as its 13 x 13
// picture on a small cream chip centred on the line's middle. The symbols stay in the label's
// text, so the line still reads (and is found) as written.
void showSuitSymbolText(Gtk::Label& label, const std::string& text, const ThemeColour& colour);

}  // namespace vellisar
