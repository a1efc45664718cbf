#pragma once
#include <any>
#include <optional>
#include <utility>

#include "base/errors.h"
#include "base/future.h"

namespace vellisar {

// The one answer of a page or a dialog: a value of its result type, or none when it was closed
// without one or removed. Only the first answer counts.
class ResultSlot {
 public:
  virtual ~ResultSlot() = default;
  // An empty `result` answers none; a value of another type answers none and is a StateError.
  virtual void finish(std::any result) = 0;
  virtual bool finished() const = 0;
};

template <typename T>
class TypedResultSlot : public ResultSlot {
 public:
  Future<std::optional<T>> future() const { return completer_.future(); }

  void finish(std::any result) override {
    if (completer_.isCompleted()) return;
    if (!result.has_value()) {
      completer_.complete(std::optional<T>());
      return;
    }
    if (auto* value = std::any_cast<T>(&result)) {
      completer_.complete(std::optional<T>(std::move(*value)));
      return;
    }
    completer_.complete(std::optional<T>());
    throw StateError("a page or dialog was answered with a value of another type");
  }
  bool finished() const override { return completer_.isCompleted(); }

 private:
  Completer<std::optional<T>> completer_;
};

}  // namespace vellisar
