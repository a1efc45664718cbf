#pragma once
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace vellisar {

// One argument of a message: an integer or a text.
using MessageArg = std::variant<int, std::string>;

// The plain text form of an argument: integers in decimal with a leading "-" when negative.
std::string plainText(const MessageArg& arg);

// Fills a pattern whose {0}, {1}, {2} stand for the arguments in order. An index without an
// argument raises std::out_of_range (a fault of the catalogue, not of the reader).
std::string formatMessage(std::string_view pattern, std::span<const MessageArg> args);

// The forms of a plural message; only `other` must be given.
struct PluralForms {
  std::optional<std::string> one;
  std::optional<std::string> few;
  std::optional<std::string> many;
  std::string other;
};

// A catalogue entry: a constant text, or a text function of one to three arguments.
class MessageEntry {
 public:
  using Function = std::function<std::string(std::span<const MessageArg>)>;

  static MessageEntry constant(std::string text);
  static MessageEntry function(int arity, Function function);
  // A text function that fills `pattern` with its arguments.
  static MessageEntry pattern(int arity, std::string pattern);

  bool isFunction() const { return arity_ > 0; }
  int arity() const { return arity_; }

  // The finished text. A number of arguments other than the entry's arity raises
  // std::invalid_argument.
  std::string apply(std::span<const MessageArg> args) const;

 private:
  MessageEntry(int arity, std::string text, Function function);

  int arity_;
  std::string text_;
  Function function_;
};

}  // namespace vellisar
