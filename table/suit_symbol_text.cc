/*
 * Shows a text in a label with its suit symbols replaced on screen by small pictures. The text is
 * cut into plain and suit pieces, and each suit piece whose picture loads gets a Pango shape
 * attribute over its bytes. Pango then reserves the chip's space during layout and calls the
 * renderer when the label is drawn. Pictures come from a cache that, like the assets folder, is
 * shared by all callers and has no locking.
 */
#include "table/suit_symbol_text.h"

#include <pango/pangocairo.h>

#include <filesystem>
#include <map>

#include "base/guard.h"
#include "table/prompt_widgets.h"

namespace vellisar {

namespace {

// Paired by index with the picture names below, so both arrays must keep the same order and
// length.
constexpr std::string_view kSuitSymbols[] = {"\u2660", "\u2663", "\u2666", "\u2665"};
constexpr std::string_view kSuitImages[] = {"spades", "clubs", "diamonds", "hearts"};

constexpr int kImageSize = 13;
constexpr int kChipPad = 2;
// 13 + 2 * 2 = 17; with a gap of 1 on each side a chip advances the line by 19.
constexpr int kChipSize = kImageSize + 2 * kChipPad;
constexpr int kChipGap = 1;  // each side of the chip, inside its advance

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t codePointLength(unsigned char lead) {
  // The tests run from the highest range down, since each lower bound also admits the longer
  // leads. A suit symbol starts with 0xE2 and gives 3, while a continuation byte such as 0x99
  // falls through to 1.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::string& imageFolder() {
  static std::string folder;
  return folder;
}

std::map<std::string, Cairo::RefPtr<Cairo::ImageSurface>>& imageCache() {
  static std::map<std::string, Cairo::RefPtr<Cairo::ImageSurface>> cache;
  return cache;
}

// Pango hands the renderer the shape attribute with the cairo context at the shape's origin
// (its left edge on the baseline); the attribute's data is the picture.
void drawSuitChip(cairo_t* cr, PangoAttrShape* attr, gboolean doPath, gpointer) {
  // With doPath set, Pango wants only an outline added to the current path, and a picture has none
  // to give.
  if (doPath || !attr->data) return;
  guardCallback("suit chip", [&] {
    auto* image = static_cast<cairo_surface_t*>(attr->data);
    double x = 0;
    double y = 0;
    // Read before the new sub-path below, which discards the current point.
    cairo_get_current_point(cr, &x, &y);
    const double left = x + kChipGap;
    // The attribute's rectangle is in Pango units with y negative above the baseline, so this
    // moves up from the baseline to the chip's top.
    const double top = y + static_cast<double>(attr->logical_rect.y) / PANGO_SCALE;
    const double r = 4;
    const ThemeColour& cream = kAppTheme.cream;
    cairo_save(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, left + kChipSize - r, top + r, r, -G_PI / 2, 0);
    cairo_arc(cr, left + kChipSize - r, top + kChipSize - r, r, 0, G_PI / 2);
    cairo_arc(cr, left + r, top + kChipSize - r, r, G_PI / 2, G_PI);
    cairo_arc(cr, left + r, top + r, r, G_PI, 1.5 * G_PI);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, cream.red(), cream.green(), cream.blue(), cream.alpha());
    cairo_fill(cr);
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    if (w > 0 && h > 0) {
      cairo_translate(cr, left + kChipPad, top + kChipPad);
      // The move comes before the scaling, so the padding stays in unscaled units. A picture 26
      // wide is scaled by 0.5 to fill 13.
      cairo_scale(cr, static_cast<double>(kImageSize) / w, static_cast<double>(kImageSize) / h);
      cairo_set_source_surface(cr, image, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
    }
    cairo_restore(cr);
  });
}

// Pango copies attributes freely and destroys each copy, so every copy holds its own reference to
// the surface and dropImage() gives it back.
gpointer copyImage(gconstpointer data) {
  return cairo_surface_reference(static_cast<cairo_surface_t*>(const_cast<gpointer>(data)));
}

void dropImage(gpointer data) { cairo_surface_destroy(static_cast<cairo_surface_t*>(data)); }

}  // namespace

std::vector<SuitTextPiece> suitSymbolPieces(std::string_view text) {
  std::vector<SuitTextPiece> pieces;
  std::string buffer;
  for (size_t i = 0; i < text.size();) {
    // The length is capped by the bytes left, so a sequence cut off at the end stays in range and
    // becomes plain text.
    const size_t n =
        std::min(codePointLength(static_cast<unsigned char>(text[i])), text.size() - i);
    const std::string_view point = text.substr(i, n);
    if (!suitImageName(point).empty()) {
      if (!buffer.empty()) pieces.push_back({std::move(buffer), false});
      // A moved-from string has no specified content, so it is emptied before the next run is
      // gathered.
      buffer.clear();
      pieces.push_back({std::string(point), true});
    } else {
      buffer += point;
    }
    i += n;
  }
  if (!buffer.empty()) pieces.push_back({std::move(buffer), false});
  return pieces;
}

std::string_view suitImageName(std::string_view symbol) {
  for (size_t i = 0; i < std::size(kSuitSymbols); ++i) {
    if (symbol == kSuitSymbols[i]) return kSuitImages[i];
  }
  return {};
}

void setStatusImageFolder(const std::string& assetsDirectory) {
  imageFolder() = assetsDirectory;
  // The cache is keyed by name alone and would go on serving pictures from the former folder.
  imageCache().clear();
}

std::string statusImageFolder() {
  if (imageFolder().empty()) imageFolder() = bundleAssetsDirectory().string();
  return imageFolder();
}

Cairo::RefPtr<Cairo::ImageSurface> statusImage(const std::string& name) {
  auto& cache = imageCache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const auto file =
      std::filesystem::path(statusImageFolder()) / "images" / "status" / (name + ".png");
  Cairo::RefPtr<Cairo::ImageSurface> image;
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) {
    try {
      image = Cairo::ImageSurface::create_from_png(file.string());
    } catch (const std::exception&) {
      image = Cairo::RefPtr<Cairo::ImageSurface>();
    }
  }
  // Failures are cached as null too, so a missing or unreadable file is not tried again until the
  // folder is set anew.
  cache[name] = image;
  return image;
}

void showSuitSymbolText(Gtk::Label& label, const std::string& text, const ThemeColour& colour) {
  PangoContext* context = gtk_widget_get_pango_context(GTK_WIDGET(label.gobj()));
  pango_cairo_context_set_shape_renderer(context, drawSuitChip, nullptr, nullptr);

  // The chip is centred on the middle of the font's x-height band, as the text's eye sees it.
  PangoFontMetrics* metrics =
      pango_context_get_metrics(context, pango_context_get_font_description(context), nullptr);
  const int ascent = pango_font_metrics_get_ascent(metrics);
  const int descent = pango_font_metrics_get_descent(metrics);
  pango_font_metrics_unref(metrics);
  // In Pango units above the baseline. With an ascent of 14 and a descent of 4 the middle is 5 up,
  // so the 17 high chip runs from 13.5 above the baseline to 3.5 below.
  const int middle = (ascent - descent) / 2;

  PangoAttrList* attributes = pango_attr_list_new();
  // Multiplying by 257 spreads 8 bits over Pango's 16: 255 becomes 65535 exactly.
  PangoAttribute* fg = pango_attr_foreground_new(colour.r * 257, colour.g * 257, colour.b * 257);
  pango_attr_list_insert(attributes, fg);
  size_t offset = 0;
  for (const SuitTextPiece& piece : suitSymbolPieces(text)) {
    if (piece.suit) {
      // Without a picture the piece gets no shape and appears as the font's own glyph.
      if (auto image = statusImage(std::string(suitImageName(piece.text)))) {
        PangoRectangle ink{kChipGap * PANGO_SCALE, -middle - kChipSize * PANGO_SCALE / 2,
                           kChipSize * PANGO_SCALE, kChipSize * PANGO_SCALE};
        PangoRectangle logical = ink;
        logical.x = 0;
        logical.width = (kChipSize + 2 * kChipGap) * PANGO_SCALE;
        PangoAttribute* shape = pango_attr_shape_new_with_data(
            &ink, &logical, cairo_surface_reference(image->cobj()), copyImage, dropImage);
        // Indexes count bytes, not characters: in "A♠" the shape covers 1 to 4. The offset
        // therefore advances for every piece, plain ones included.
        shape->start_index = static_cast<guint>(offset);
        shape->end_index = static_cast<guint>(offset + piece.text.size());
        pango_attr_list_insert(attributes, shape);
      }
    }
    offset += piece.text.size();
  }
  label.set_text(text);
  gtk_label_set_attributes(label.gobj(), attributes);
  // The label has taken its own reference, so only this function's is released.
  pango_attr_list_unref(attributes);
}

}  // namespace vellisar
