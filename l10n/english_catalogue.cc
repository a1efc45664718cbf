/*
 * Fills the English catalogue by expanding message_ids.inc, keyed by the id's own spelling, so its
 * texts come from the table that also declares the getters.
 */
#include "l10n/message_catalogue.h"

namespace vellisar {

MessageCatalogue::Entries EnglishCatalogue::buildMessages() {
  MessageCatalogue::Entries entries;
#define VELLISAR_MESSAGE(id, english) entries.emplace(#id, MessageEntry::constant(english));
#define VELLISAR_MESSAGE1(id, T0, a0, english) \
  entries.emplace(#id, MessageEntry::pattern(1, english));
#define VELLISAR_MESSAGE2(id, T0, a0, T1, a1, english) \
  entries.emplace(#id, MessageEntry::pattern(2, english));
#define VELLISAR_MESSAGE3(id, T0, a0, T1, a1, T2, a2, english) \
  entries.emplace(#id, MessageEntry::pattern(3, english));
// The table supplies only two plural forms, so the two slots between them stay empty.
#define VELLISAR_PLURAL(id, a0, one, other) \
  entries.emplace(#id, pluralEntry({one, std::nullopt, std::nullopt, other}));
#include "l10n/message_ids.inc"
#undef VELLISAR_MESSAGE
#undef VELLISAR_MESSAGE1
#undef VELLISAR_MESSAGE2
#undef VELLISAR_MESSAGE3
#undef VELLISAR_PLURAL
  return entries;
}

}  // namespace vellisar
