#include "base/json_parse.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellisar {
namespace {

using Json = nlohmann::ordered_json;

// Builds the value from the parser's events. The members of an open object gather in a list of
// their own and join the object, in one go and with repeated keys merged, when it closes.
class OrderedJsonBuilder {
 public:
  explicit OrderedJsonBuilder(Json& root) : root_(root) {}

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(Json::number_integer_t value) { return add(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& /*text*/) {
    return add(value);
  }
  bool string(Json::string_t& value) { return add(std::move(value)); }
  bool binary(Json::binary_t& value) { return add(Json::binary(std::move(value))); }

  bool start_object(std::size_t /*size*/) { return open(Json::value_t::object); }
  bool key(Json::string_t& key) {
    open_[depth_ - 1].members.emplace_back(std::move(key), nullptr);
    return true;
  }
  bool end_object() {
    Open& object = open_[--depth_];
    mergeRepeatedKeys(object.members);
    auto& target = object.value->get_ref<Json::object_t&>();
    // Reserved in full, so no member is copied as the object grows (a const key cannot move).
    target.reserve(object.members.size());
    for (auto& [name, value] : object.members)
      target.emplace_back(std::move(name), std::move(value));
    object.members.clear();
    return true;
  }

  bool start_array(std::size_t /*size*/) { return open(Json::value_t::array); }
  bool end_array() {
    --depth_;
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t /*position*/, const std::string& /*lastToken*/,
                   const Exception& error) {
    throw error;
  }

 private:
  using Members = std::vector<std::pair<std::string, Json>>;

  struct Open {
    Json* value = nullptr;
    Members members;  // of an object, until it closes
  };

  // Where the new value went: the root, the end of the open array or the open object's last key.
  template <typename Value>
  Json* place(Value&& value) {
    if (depth_ == 0) {
      root_ = Json(std::forward<Value>(value));
      return &root_;
    }
    Open& parent = open_[depth_ - 1];
    if (parent.value->is_array()) {
      auto& array = parent.value->get_ref<Json::array_t&>();
      array.emplace_back(std::forward<Value>(value));
      return &array.back();
    }
    Json& slot = parent.members.back().second;
    slot = Json(std::forward<Value>(value));
    return &slot;
  }

  template <typename Value>
  bool add(Value&& value) {
    place(std::forward<Value>(value));
    return true;
  }

  bool open(Json::value_t type) {
    Json* value = place(type);
    // Kept once opened: their lists keep their room for the next container at that depth.
    if (depth_ == open_.size()) open_.emplace_back();
    open_[depth_++].value = value;
    return true;
  }

  // A later value of a key replaces the earlier one in its place, as the ordered object does.
  static void mergeRepeatedKeys(Members& members) {
    std::vector<bool> repeated;  // empty while no key came twice
    auto merge = [&](std::size_t first, std::size_t later) {
      members[first].second = std::move(members[later].second);
      if (repeated.empty()) repeated.resize(members.size());
      repeated[later] = true;
    };
    constexpr std::size_t kScanned = 8;  // up to this many, comparing every pair is cheaper
    if (members.size() <= kScanned) {
      for (std::size_t i = 1; i < members.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          if (members[j].first == members[i].first) {
            merge(j, i);
            break;
          }
        }
      }
    } else if (!mergeByHash(members, merge)) {
      mergeBySorting(members, repeated, merge);
    }
    if (repeated.empty()) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (repeated[i]) continue;
      if (kept != i) members[kept] = std::move(members[i]);
      ++kept;
    }
    members.resize(kept);
  }

  // Open addressing over member numbers plus one (0 for none), at most half full. False, with
  // the members so far merged, when the probes grow long: names chosen to collide would
  // otherwise make it quadratic.
  template <typename Merge>
  static bool mergeByHash(const Members& members, Merge& merge) {
    const std::size_t mask = std::bit_ceil(members.size() * 2) - 1;
    std::vector<std::size_t> slots(mask + 1, 0);
    const std::hash<std::string_view> hash;
    std::size_t probes = 0;
    const std::size_t kMaxProbes = 8 * members.size();
    for (std::size_t i = 0; i < members.size(); ++i) {
      const std::string& name = members[i].first;
      std::size_t slot = hash(name) & mask;
      while (slots[slot] != 0 && members[slots[slot] - 1].first != name) {
        if (++probes > kMaxProbes) return false;
        slot = (slot + 1) & mask;
      }
      if (slots[slot] == 0) {
        slots[slot] = i + 1;
      } else {
        merge(slots[slot] - 1, i);
      }
    }
    return true;
  }

  // The members not yet merged away, in the order of their names and for one name in the order
  // read: each run of one name goes to its first member.
  template <typename Merge>
  static void mergeBySorting(const Members& members, const std::vector<bool>& repeated,
                             Merge& merge) {
    std::vector<std::size_t> order;
    order.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (repeated.empty() || !repeated[i]) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return members[a].first < members[b].first;
    });
    for (std::size_t run = 0; run < order.size();) {
      std::size_t next = run + 1;
      for (; next < order.size() && members[order[next]].first == members[order[run]].first;
           ++next) {
        merge(order[run], order[next]);
      }
      run = next;
    }
  }

  Json& root_;
  std::vector<Open> open_;
  std::size_t depth_ = 0;
};

}  // namespace

nlohmann::ordered_json parseOrderedJson(std::string_view text) {
  Json result;
  OrderedJsonBuilder builder(result);
  Json::sax_parse(text.data(), text.data() + text.size(), &builder);
  return result;
}

}  // namespace vellisar
