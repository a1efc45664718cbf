/*
 * Keeps listeners in the order added and calls them from a copy of the list.
 */
#include "base/notifier.h"

#include <algorithm>

namespace vellisar {

ListenerId Notifier::addListener(std::function<void()> listener) {
  auto entry = std::make_shared<Entry>(Entry{nextId_++, std::move(listener)});
  entries_.push_back(entry);
  return entry->id;
}

void Notifier::removeListener(ListenerId id) {
  auto it =
      std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e->id == id; });
  if (it == entries_.end()) return;
  (*it)->removed = true;
  entries_.erase(it);
}

void Notifier::notify() {
  // Copies pointers, not entries, so removeListener can still flag an entry held here; a listener
  // added meanwhile waits for the next notify().
  const auto snapshot = entries_;
  for (const auto& e : snapshot) {
    if (!e->removed) e->fn();
  }
}

}  // namespace vellisar
