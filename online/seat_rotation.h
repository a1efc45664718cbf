#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vellisar {

// A per-seat list that cannot be re-indexed for this client's seat.
class SeatListError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// Turns the server's seats into local ones, so that this client always sits at local seat 0.
// Seats arrive as any 64-bit integer; the modulo is Euclidean and never overflows.
class SeatRotation {
 public:
  explicit SeatRotation(int64_t ownServerSeat) : own_(euclideanMod3(ownServerSeat)) {}

  int ownServerSeat() const { return own_; }
  int toLocal(int64_t serverSeat) const { return (euclideanMod3(serverSeat) - own_ + 3) % 3; }
  int toServer(int localSeat) const { return (euclideanMod3(localSeat) + own_) % 3; }
  std::optional<int64_t> toLocal(std::optional<int64_t> serverSeat) const {
    if (!serverSeat) return std::nullopt;
    return toLocal(*serverSeat);
  }

  // R[toLocal(j)] = L[j]. An empty list stays empty; with own seat 0 any list keeps its order.
  // Otherwise a list must hold exactly three entries, else SeatListError.
  template <typename T>
  std::vector<T> rotateSeatList(const std::vector<T>& list) const {
    if (list.size() > 3) throw SeatListError("per-seat list of more than three entries");
    if (own_ == 0 || list.empty()) return list;
    if (list.size() != 3) throw SeatListError("per-seat list too short to re-index");
    std::vector<T> out(3);
    for (int64_t j = 0; j < 3; ++j) out[static_cast<size_t>(toLocal(j))] = list[j];
    return out;
  }
  template <typename T>
  std::optional<std::vector<T>> rotateSeatList(const std::optional<std::vector<T>>& list) const {
    if (!list) return std::nullopt;
    return rotateSeatList(*list);
  }

 private:
  static int euclideanMod3(int64_t value) {
    const int r = static_cast<int>(value % 3);
    return r < 0 ? r + 3 : r;
  }
  int own_;
};

}  // namespace vellisar
