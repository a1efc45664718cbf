#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/future.h"
#include "platform/asset_store.h"

namespace vellisar {

// The rules texts ship in a small markdown-like format: "# " starts a section, "### " a
// sub-heading, "|" a two-column table row, "- " or "* " a bullet item, and any other line is
// paragraph text. HTML comments are dropped; nothing else of markdown is understood.

struct RulesSubheading {
  std::string text;
  bool operator==(const RulesSubheading&) const = default;
};

struct RulesParagraph {
  std::string text;  // the paragraph's lines joined with single spaces
  bool operator==(const RulesParagraph&) const = default;
};

struct RulesBulletList {
  std::vector<std::string> items;
  bool operator==(const RulesBulletList&) const = default;
};

struct RulesTable {
  std::vector<std::pair<std::string, std::string>> rows;  // left cell, right cell
  bool operator==(const RulesTable&) const = default;
};

using RulesBlock = std::variant<RulesSubheading, RulesParagraph, RulesBulletList, RulesTable>;

struct RulesSection {
  std::string title;
  std::vector<RulesBlock> blocks;
  bool operator==(const RulesSection&) const = default;
};

// The asset of a language: Russian for exactly "ru", English for every other code.
std::string rulesAssetPath(std::string_view languageCode);

// Never fails: every line is of some kind. Text before the first section heading is dropped,
// and every table loses its first row, which is its header.
std::vector<RulesSection> parseRulesDocument(std::string_view text);

// Reads the language's rules asset and parses it. A missing or unreadable asset, or one that is
// not valid UTF-8, fails the future.
Future<std::vector<RulesSection>> loadRulesDocument(const AssetStore& assets,
                                                    std::string_view languageCode);

// White space as the rules format counts it: the Unicode white-space set, not the C locale's.
bool isRulesWhiteSpace(char32_t codePoint);
std::string_view trimRulesText(std::string_view text);
std::string_view rightTrimRulesText(std::string_view text);

}  // namespace vellisar
