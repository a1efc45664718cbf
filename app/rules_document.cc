/*
 * Turns a rules text into sections of typed blocks. Comments are cut from the whole text first,
 * then each line goes to a builder that sorts it by its opening characters and gathers runs of
 * like lines into one block. A change of line kind or a blank line closes the run, and a section
 * heading closes the section. Trimming works on UTF-8 code points and leaves undecodable bytes in
 * place as text. Loading wraps the same parse in a future.
 */
#include "app/rules_document.h"

#include <exception>
#include <optional>
#include <span>
#include <stdexcept>

#include "l10n/ui_text_cipher.h"

namespace vellisar {

namespace {

// The code point starting at `text[at]` and its length in bytes; none for a malformed sequence.
std::optional<std::pair<char32_t, size_t>> decodeAt(std::string_view text, size_t at) {
  // Plain char may be signed; without the cast bytes from 0x80 up would turn negative and fail the
  // comparisons below.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return std::pair<char32_t, size_t>{lead, 1};
  size_t length = 0;
  char32_t cp = 0;
  // The lead byte's high bits give the length, its low bits the top of the code point. For D0 9A:
  // length 2, cp 0x10, then 0x10 << 6 | 0x1A = 0x41A.
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  return std::pair<char32_t, size_t>{cp, length};
}

size_t leadingWhiteSpace(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    const auto decoded = decodeAt(text, at);
    // A malformed sequence ends the run, so its bytes stay in the text.
    if (!decoded || !isRulesWhiteSpace(decoded->first)) break;
    at += decoded->second;
  }
  return at;
}

// The length of `text` without its trailing white space.
size_t withoutTrailingWhiteSpace(std::string_view text) {
  size_t end = text.size();
  while (end > 0) {
    size_t start = end - 1;
    // A code point is at most four bytes: step back over its continuation bytes.
    while (start > 0 && end - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    const auto decoded = decodeAt(text, start);
    // The decoded sequence must end exactly at `end`, or stray continuation bytes would be cut off
    // with a valid character before them. For 61 C2 A0: start steps from 2 back to 1, U+00A0 takes
    // 2 bytes, 1 + 2 = 3, so end becomes 1.
    if (!decoded || start + decoded->second != end || !isRulesWhiteSpace(decoded->first)) break;
    end = start;
  }
  return end;
}

// Every "<!--" up to the nearest "-->" after it goes, line ends included; an unclosed opener stays.
std::string withoutComments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find("<!--", at);
    if (open == std::string_view::npos) break;
    // The search starts behind the opener, so the dashes of "<!-->" cannot close it.
    const size_t close = text.find("-->", open + 4);
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    at = close + 3;
  }
  out.append(text.substr(at));
  return out;
}

bool isSeparatorCell(std::string_view cell) {
  if (!cell.empty() && cell.front() == ':') cell.remove_prefix(1);
  if (!cell.empty() && cell.back() == ':') cell.remove_suffix(1);
  // A lone ":" or "::" has no dash left and is an ordinary cell.
  if (cell.empty()) return false;
  for (char c : cell) {
    if (c != '-') return false;
  }
  return true;
}

std::vector<std::string> tableCells(std::string_view line) {
  std::vector<std::string> cells;
  size_t at = 0;
  while (true) {
    const size_t bar = line.find('|', at);
    const std::string_view piece = trimRulesText(
        line.substr(at, bar == std::string_view::npos ? std::string_view::npos : bar - at));
    // Dropping empty pieces removes the ones outside the outer bars, but also empty inner cells:
    // "|  | b | c |" yields b and c, with b moved to the left.
    if (!piece.empty()) cells.emplace_back(piece);
    if (bar == std::string_view::npos) break;
    at = bar + 1;
  }
  return cells;
}

// At most one of paragraph_, bullets_ and rows_ is filled at a time, because each kind of line
// closes the other two before it adds to its own. That keeps the blocks in document order.
class DocumentBuilder {
 public:
  void line(std::string_view raw) {
    // Only the right side is trimmed before the kind is chosen: an indented "- x" is paragraph
    // text, and "#" followed by spaces shrinks to "#" and is no heading.
    const std::string_view line = rightTrimRulesText(raw);
    if (line.starts_with("# ")) {
      // Pending lines must be closed first, or they would land in the new section instead of the
      // one that ends here.
      closeAll();
      finishSection();
      title_ = std::string(trimRulesText(line.substr(2)));
      blocks_.clear();
    } else if (line.starts_with("### ")) {
      closeAll();
      blocks_.emplace_back(RulesSubheading{std::string(trimRulesText(line.substr(4)))});
    } else if (line.starts_with("|")) {
      closeParagraph();
      closeBullets();
      tableRow(line);
    } else if (line.starts_with("- ") || line.starts_with("* ")) {
      closeParagraph();
      closeTable();
      bullets_.emplace_back(trimRulesText(line.substr(2)));
    } else if (!line.empty()) {
      closeBullets();
      closeTable();
      paragraph_.emplace_back(trimRulesText(line));
    } else {
      closeAll();
    }
  }

  // Ends the input and hands the sections over, so the builder is spent afterwards. A table with
  // nothing but a header stays as a block with no rows.
  std::vector<RulesSection> finish() {
    closeAll();
    finishSection();
    // Every table's first row is its header.
    for (RulesSection& section : sections_) {
      for (RulesBlock& block : section.blocks) {
        if (auto* table = std::get_if<RulesTable>(&block); table && !table->rows.empty()) {
          table->rows.erase(table->rows.begin());
        }
      }
    }
    return std::move(sections_);
  }

 private:
  void tableRow(std::string_view line) {
    std::vector<std::string> cells = tableCells(line);
    bool separator = true;
    for (const std::string& cell : cells) separator = separator && isSeparatorCell(cell);
    // Skipped rows do not end the table. One real cell makes a row count, so "| --- | x |" is
    // kept; cells after the second are ignored.
    if (separator || cells.size() < 2) return;  // no cells at all counts as a separator too
    rows_.emplace_back(std::move(cells[0]), std::move(cells[1]));
  }

  void closeParagraph() {
    if (paragraph_.empty()) return;
    std::string text;
    for (const std::string& part : paragraph_) {
      if (!text.empty()) text += ' ';
      text += part;
    }
    blocks_.emplace_back(RulesParagraph{std::move(text)});
    paragraph_.clear();
  }
  void closeBullets() {
    if (bullets_.empty()) return;
    blocks_.emplace_back(RulesBulletList{std::move(bullets_)});
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before reuse.
    bullets_.clear();
  }
  void closeTable() {
    if (rows_.empty()) return;
    blocks_.emplace_back(RulesTable{std::move(rows_)});
    rows_.clear();
  }
  void closeAll() {
    closeParagraph();
    closeBullets();
    closeTable();
  }
  void finishSection() {
    // Without a title the blocks are dropped, which discards text ahead of the first heading.
    // title_ stays set but moved-from, so a new title must be assigned before the next call.
    if (title_) sections_.push_back(RulesSection{std::move(*title_), std::move(blocks_)});
    blocks_.clear();
  }

  std::vector<RulesSection> sections_;
  std::optional<std::string> title_;
  std::vector<RulesBlock> blocks_;
  std::vector<std::string> paragraph_;
  std::vector<std::string> bullets_;
  std::vector<std::pair<std::string, std::string>> rows_;
};

}  // namespace

bool isRulesWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// The result is a view into the argument's storage and is valid only as long as that is.
std::string_view rightTrimRulesText(std::string_view text) {
  return text.substr(0, withoutTrailingWhiteSpace(text));
}

std::string_view trimRulesText(std::string_view text) {
  text = rightTrimRulesText(text);
  return text.substr(leadingWhiteSpace(text));
}

std::string rulesAssetPath(std::string_view languageCode) {
  return languageCode == "ru" ? "assets/rules/rules_ru.md" : "assets/rules/rules_en.md";
}

std::vector<RulesSection> parseRulesDocument(std::string_view text) {
  // Must outlive the parse, since each line is a view into it; the builder copies what it keeps.
  // Cutting comments before the split lets one span lines, and joins the text on both sides of it.
  const std::string plain = withoutComments(text);
  const std::string_view rest(plain);
  DocumentBuilder builder;
  size_t at = 0;
  while (true) {
    const size_t end = rest.find('\n', at);
    builder.line(
        rest.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return builder.finish();
}

Future<std::vector<RulesSection>> loadRulesDocument(const AssetStore& assets,
                                                    std::string_view languageCode) {
  Completer<std::vector<RulesSection>> done;
  // The asset is read and parsed during the call, so the future is already settled on return. A
  // std::exception from loading, decoding or parsing becomes the future's error instead of leaving
  // the function.
  try {
    const std::vector<std::uint8_t> bytes = assets.load(rulesAssetPath(languageCode));
    done.complete(parseRulesDocument(decodeUtf8Strictly(bytes)));
  } catch (const std::exception&) {
    done.completeError(std::current_exception());
  }
  return done.future();
}

}  // namespace vellisar
