#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace vellisar {

// Misuse of an object, such as answering a prompt twice. The text is the whole message.
class StateError : public std::logic_error {
 public:
  explicit StateError(const std::string& message) : std::logic_error(message) {}
};

// Base of the exceptions the game names for broken rules and formats. what() reads
// "Name: message", and the stack at the throw point is kept for "Match aborted: " logs.
class NamedException : public std::exception {
 public:
  NamedException(std::string name, std::string message);

  const char* what() const noexcept override { return what_.c_str(); }
  const std::string& name() const { return name_; }
  const std::string& message() const { return message_; }
  // One frame per line. The frames are named only here: naming them costs far more than
  // taking them, and most of these exceptions are caught and dropped unread.
  std::string stackTrace() const;

 private:
  std::string name_;
  std::string message_;
  std::string what_;
  std::vector<void*> frames_;
};

// The stack of the calling thread, one frame per line.
std::string currentStackTrace(int skipFrames = 1);

}  // namespace vellisar
