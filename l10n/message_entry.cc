/*
 * Turns catalogue entries into finished text. Constants and text functions share one class: arity
 * 0 means a stored text, 1 to 3 a stored callable, and a pattern entry is a callable that hands
 * its captured pattern to formatMessage. apply checks the argument count first, so a callable may
 * index its span up to its arity.
 */
#include "l10n/message_entry.h"

#include <stdexcept>

namespace vellisar {

std::string plainText(const MessageArg& arg) {
  if (const int* i = std::get_if<int>(&arg)) return std::to_string(*i);
  return std::get<std::string>(arg);
}

std::string formatMessage(std::string_view pattern, std::span<const MessageArg> args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  for (size_t i = 0; i < pattern.size(); ++i) {
    // Only a brace, one digit and a closing brace form a placeholder; "{10}" or "{a}" is copied as
    // it stands. The length test keeps the look-ahead inside the pattern.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 1] >= '0' &&
        pattern[i + 1] <= '9' && pattern[i + 2] == '}') {
      const size_t index = static_cast<size_t>(pattern[i + 1] - '0');
      if (index >= args.size()) {
        throw std::out_of_range("message pattern \"" + std::string(pattern) + "\" uses {" +
                                std::to_string(index) + "} but has " + std::to_string(args.size()) +
                                " arguments");
      }
      out += plainText(args[index]);
      // The loop's own increment makes the third step, past the closing brace. Inserted text is
      // not scanned again, so an argument holding "{0}" stays literal.
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

MessageEntry::MessageEntry(int arity, std::string text, Function function)
    : arity_(arity), text_(std::move(text)), function_(std::move(function)) {}

MessageEntry MessageEntry::constant(std::string text) {
  return MessageEntry(0, std::move(text), nullptr);
}

MessageEntry MessageEntry::function(int arity, Function function) {
  if (arity < 1 || arity > 3) throw std::invalid_argument("a text function takes 1 to 3 arguments");
  return MessageEntry(arity, {}, std::move(function));
}

MessageEntry MessageEntry::pattern(int arity, std::string pattern) {
  return function(arity, [pattern = std::move(pattern)](std::span<const MessageArg> args) {
    return formatMessage(pattern, args);
  });
}

std::string MessageEntry::apply(std::span<const MessageArg> args) const {
  if (static_cast<int>(args.size()) != arity_) {
    throw std::invalid_argument("message takes " + std::to_string(arity_) + " arguments, got " +
                                std::to_string(args.size()));
  }
  return function_ ? function_(args) : text_;
}

}  // namespace vellisar
