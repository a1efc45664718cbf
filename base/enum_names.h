#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace vellisar {

// Enumerations are stored and sent by their value names. A table of names in declaration order
// gives both directions; a name that matches no value gives none (callers pick their default).
template <typename E, size_t N>
struct EnumNames {
  std::array<std::string_view, N> names;

  constexpr std::string_view nameOf(E value) const { return names.at(static_cast<size_t>(value)); }
  constexpr std::optional<E> fromName(std::string_view name) const {
    for (size_t i = 0; i < N; ++i) {
      if (names[i] == name) return static_cast<E>(i);
    }
    return std::nullopt;
  }
};

}  // namespace vellisar
