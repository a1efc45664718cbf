#pragma once
#include <concepts>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vellisar {

using ListenerId = int;

// A list of listeners. notify() works on a snapshot, so a listener may add or remove listeners
// (itself included); one removed during a notification is not called afterwards.
class Notifier {
 public:
  Notifier() = default;
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;
  virtual ~Notifier() = default;

  ListenerId addListener(std::function<void()> listener);
  void removeListener(ListenerId id);
  bool hasListeners() const { return !entries_.empty(); }
  void notify();

 private:
  struct Entry {
    ListenerId id;
    std::function<void()> fn;
    bool removed = false;
  };
  ListenerId nextId_ = 1;
  std::vector<std::shared_ptr<Entry>> entries_;
};

// A value that announces its changes. Setting an equal value announces nothing.
template <typename T>
class Observable : public Notifier {
 public:
  explicit Observable(T initial = T()) : value_(std::move(initial)) {}

  const T& value() const { return value_; }
  void set(T value) {
    if constexpr (std::equality_comparable<T>) {
      if (value == value_) return;
    }
    value_ = std::move(value);
    notify();
  }

 private:
  T value_;
};

}  // namespace vellisar
