/*
 * Finds out whether one seat, leading each trick, can take all the remaining tricks whatever the
 * other two play, and how much bonus it is then sure of. nodeValue() picks the best lead for the
 * seat and leadValue() the worst replies to it; they call each other until the hand is empty, and
 * -1 means that a trick can be lost. Hands are 24-bit masks with six bits per suit, changed in
 * place and put back after each try. Results are remembered by position, and running out of the
 * node budget ends the search without an answer.
 */
#include "game/play_rules.h"

#include <algorithm>
#include <bit>

namespace vellisar {
namespace {

// Six set bits moved to the suit's place: suit 1 covers bits 6 to 11.
constexpr uint32_t suitCards(int suit) { return 63u << (suit * 6); }
constexpr int suitOf(int code) { return code / 6; }
constexpr int rankOf(int code) { return code % 6; }
constexpr int kAce = 5;
constexpr uint32_t kAces = 1u << 5 | 1u << 11 | 1u << 17 | 1u << 23;
constexpr uint32_t kQueens = 1u << 2 | 1u << 8 | 1u << 14 | 1u << 20;

// The kings and queens of the suits whose king and queen are both in the hand.
constexpr uint32_t marriageCards(uint32_t hand) {
  // Shifting right puts each king on its queen's bit. A hand with bits 2 and 3 gives 12 & 6 &
  // kQueens = 4, and adding the king back gives 12.
  const uint32_t queens = hand & (hand >> 1) & kQueens;
  return queens | queens << 1;
}

// The cards a follower may play: the led suit when it has it, else (with mustTrumpWhenVoid and a
// trump in force) its trumps, else anything.
uint32_t followCards(uint32_t hand, int ledSuit, int trump, bool mustTrumpWhenVoid) {
  if (const uint32_t led = hand & suitCards(ledSuit)) return led;
  if (mustTrumpWhenVoid && trump >= 0) {
    if (const uint32_t trumps = hand & suitCards(trump)) return trumps;
  }
  return hand;
}

// Whether card a beats card b on a trick led in `ledSuit`; equal cards do not beat each other.
bool beats(int a, int b, int ledSuit, int trump) {
  if (trump >= 0 && (suitOf(a) == trump) != (suitOf(b) == trump)) return suitOf(a) == trump;
  if (suitOf(a) == suitOf(b)) return a > b;
  // The suits differ and neither card is a trump, so only a card of the led suit can win.
  return suitOf(a) == ledSuit;
}

}  // namespace

uint32_t handMask(const std::vector<Card>& hand) {
  uint32_t mask = 0;
  for (Card c : hand) mask |= 1u << c.code();
  return mask;
}

PlayRules::PlayRules(int seat, bool goldenDeal, Agreements rules)
    : rules_(std::move(rules)), seat_(seat), goldenDeal_(goldenDeal) {
  for (int s = 0; s < 4; ++s) marriageBonus_[s] = marriageScore(kSuits[s], goldenDeal_, rules_);
}

// A mask loses the order of the hand, so it is kept apart; it decides which of several equal plays
// comes first.
PlayRules::HandOrder PlayRules::handOrder(const SeatHands& hands) const {
  HandOrder order;
  for (Card c : hands[seat_]) order.codes[order.size++] = static_cast<int8_t>(c.code());
  return order;
}

PlayRules::Options PlayRules::optionsOf(const HandOrder& order, const Masks& hands, int trump,
                                        int trumpDeclarer, bool mayDeclare) const {
  const uint32_t hand = hands[seat_];
  uint32_t leads = hand;
  // A trump declared by another seat is not led while the seat holds anything else.
  if (rules_.forbidLeadingBorrowedTrump && trump >= 0 && trumpDeclarer >= 0 &&
      trumpDeclarer != seat_ && (hand & ~suitCards(trump)) != 0) {
    leads = hand & ~suitCards(trump);
  }
  const uint32_t declarable = mayDeclare ? marriageCards(hand) : 0;
  const bool fourAces = rules_.fourAcesLeadBonus && mayDeclare && (hand & kAces) == kAces;
  Options out;
  for (int i = 0; i < order.size; ++i) {
    const int c = order.codes[i];
    // The order is taken once at the start of a search, so deeper down it still lists cards that
    // have been played; the mask skips them.
    if (!(leads >> c & 1)) continue;
    out.list[out.size++] = {
        static_cast<int8_t>(c), kNone,
        static_cast<int16_t>(fourAces && rankOf(c) == kAce ? kFourAcesBonus : 0)};
    // A king or queen of a marriage gives two options, first the plain lead and then the same card
    // with the declaration.
    if (declarable >> c & 1) {
      out.list[out.size++] = {static_cast<int8_t>(c), static_cast<int8_t>(suitOf(c)),
                              static_cast<int16_t>(marriageBonus_[suitOf(c)])};
    }
  }
  return out;
}

std::vector<PlayOption> PlayRules::options(const SeatHands& hands, std::optional<Suit> trump,
                                           std::optional<int> trumpDeclarerSeat,
                                           bool mayDeclare) const {
  const Options options =
      optionsOf(handOrder(hands), {handMask(hands[0]), handMask(hands[1]), handMask(hands[2])},
                trump ? suitIndex(*trump) : kNone, trumpDeclarerSeat.value_or(kNone), mayDeclare);
  std::vector<PlayOption> out;
  for (int i = 0; i < options.size; ++i) {
    const Option& o = options.list[i];
    out.push_back({{Card::fromCode(o.card),
                    o.declares == kNone ? std::nullopt : std::optional<Suit>(kSuits[o.declares])},
                   o.bonus});
  }
  return out;
}

PlayRules::Key PlayRules::keyOf(const Masks& hands, int trump, int trumpDeclarer,
                                bool mayDeclare) const {
  // Trump suit 2 declared by seat 1 gives 2 * 4 + 1 = 9, and 3 stands for no declarer. The highest
  // code is 15, so 0xFF for no trump cannot clash with one.
  const uint64_t trumpCode =
      trump >= 0 ? static_cast<uint64_t>(trump * 4 + (trumpDeclarer >= 0 ? trumpDeclarer : 3))
                 : 0xFF;
  return {hands[0] | (uint64_t{hands[1]} << 24),
          hands[2] | (trumpCode << 24) | (uint64_t{mayDeclare} << 32)};
}

std::optional<int> PlayRules::claimValue(const SeatHands& hands, bool mayDeclare,
                                         std::optional<Suit> trump,
                                         std::optional<int> trumpDeclarerSeat) {
  if (hands[seat_].empty()) return std::nullopt;
  order_ = handOrder(hands);
  const Masks start{handMask(hands[0]), handMask(hands[1]), handMask(hands[2])};
  const int trumpSuit = trump ? suitIndex(*trump) : kNone;
  const int declarer = trumpDeclarerSeat.value_or(kNone);
  try {
    // The first pass only asks whether all tricks can be won and stops at the first lead that
    // works. The full search for the value is made only after that succeeds.
    Masks proof = start;
    proofMode_ = true;
    const int proved = nodeValue(proof, trumpSuit, declarer, mayDeclare);
    proofMode_ = false;
    if (proved == -1) return std::nullopt;
    Masks work = start;
    const int value = nodeValue(work, trumpSuit, declarer, mayDeclare);
    if (value == -1) return std::nullopt;
    return value;
  } catch (const BudgetExceeded&) {
    // The exception skips the reset above. Without this line, a later bestPlay() would search in
    // proof mode and see 0 in place of real values.
    proofMode_ = false;
    return std::nullopt;
  }
}

std::optional<CardPlay> PlayRules::bestPlay(const SeatHands& hands, bool mayDeclare,
                                            std::optional<Suit> trump,
                                            std::optional<int> trumpDeclarerSeat) {
  order_ = handOrder(hands);
  Masks work{handMask(hands[0]), handMask(hands[1]), handMask(hands[2])};
  const int trumpSuit = trump ? suitIndex(*trump) : kNone;
  const int declarer = trumpDeclarerSeat.value_or(kNone);
  std::optional<CardPlay> best;
  int bestValue = -1;
  try {
    const Options options = optionsOf(order_, work, trumpSuit, declarer, mayDeclare);
    for (int i = 0; i < options.size; ++i) {
      const Option& option = options.list[i];
      const int value = leadValue(work, trumpSuit, declarer, option);
      // Strictly greater, so the earlier option wins a tie. A lead that can lose a trick is worth
      // -1 and is never chosen, which leaves the result empty if there is no other.
      if (value > bestValue) {
        bestValue = value;
        best = CardPlay{
            Card::fromCode(option.card),
            option.declares == kNone ? std::nullopt : std::optional<Suit>(kSuits[option.declares])};
      }
    }
  } catch (const BudgetExceeded&) {
    return std::nullopt;
  }
  return best;
}

int PlayRules::nodeValue(Masks& hands, int trump, int trumpDeclarer, bool mayDeclare) {
  if (hands[seat_] == 0) return 0;
  const Key key = keyOf(hands, trump, trumpDeclarer, mayDeclare);
  if (proofMode_) {
    if (auto it = proofMemo_.find(key); it != proofMemo_.end()) return it->second ? 0 : -1;
  } else {
    if (auto it = valueMemo_.find(key); it != valueMemo_.end()) return it->second;
    // A failed proof holds for the value search too. A successful one says nothing about the
    // amount, so it is not used here.
    if (auto it = proofMemo_.find(key); it != proofMemo_.end() && !it->second) return -1;
  }
  // Only positions not found in the memos count. The throw comes before anything is stored, so no
  // half-searched position is remembered.
  if (++nodesVisited_ > kNodeBudget) throw BudgetExceeded{};
  int result = -1;
  const Options options = optionsOf(order_, hands, trump, trumpDeclarer, mayDeclare);
  for (int i = 0; i < options.size; ++i) {
    result = std::max(result, leadValue(hands, trump, trumpDeclarer, options.list[i]));
    if (proofMode_ && result != -1) break;
  }
  if (proofMode_) {
    proofMemo_[key] = result != -1;
  } else {
    valueMemo_[key] = result;
  }
  return result;
}

int PlayRules::leadValue(Masks& hands, int trump, int trumpDeclarer, const Option& candidate) {
  const int lead = candidate.card;
  if (candidate.declares != kNone) {
    // The new trump is in force for this very trick, so it affects both what the others must play
    // and who wins.
    trump = candidate.declares;
    trumpDeclarer = seat_;
  }
  const int first = (seat_ + 1) % 3;
  const int second = (seat_ + 2) % 3;
  const int ledSuit = suitOf(lead);
  // Every card still held or on the trick; the lead stays in it once it leaves the hand.
  const uint32_t inPlay = hands[0] | hands[1] | hands[2];
  hands[seat_] &= ~(1u << lead);

  std::array<int16_t, 24 * 24> defences;  // reply x 24 + last reply
  int defenceCount = 0;
  const uint32_t replies =
      distinctReplies(followCards(hands[first], ledSuit, trump, rules_.mustTrumpWhenVoid), inPlay);
  const uint32_t lastReplies =
      distinctReplies(followCards(hands[second], ledSuit, trump, rules_.mustTrumpWhenVoid), inPlay);
  // All pairs of replies are tested for a lost trick before any deeper search, so a lead that
  // fails at once costs no nodes.
  for (uint32_t r = replies; r != 0; r &= r - 1) {
    const int reply = std::countr_zero(r);
    const bool replyWins = beats(reply, lead, ledSuit, trump);
    for (uint32_t l = lastReplies; l != 0; l &= l - 1) {
      const int last = std::countr_zero(l);
      const int best = replyWins ? reply : lead;
      if (replyWins || beats(last, best, ledSuit, trump)) {
        hands[seat_] |= 1u << lead;
        return -1;
      }
      // Reply 7 and last reply 20 are stored as 7 * 24 + 20 = 188; dividing by 24 gives back 7
      // with remainder 20.
      defences[defenceCount++] = static_cast<int16_t>(reply * 24 + last);
    }
  }

  int smallest = 1 << 30;
  for (int i = 0; i < defenceCount; ++i) {
    const uint32_t reply = 1u << (defences[i] / 24);
    const uint32_t last = 1u << (defences[i] % 24);
    hands[first] &= ~reply;
    hands[second] &= ~last;
    // The seat has just won a trick, so from here on it may declare.
    const int value = nodeValue(hands, trump, trumpDeclarer, true);
    hands[second] |= last;
    hands[first] |= reply;
    if (value == -1) {
      hands[seat_] |= 1u << lead;
      return -1;
    }
    // The others are taken to choose the replies that leave the seat the least bonus, so the
    // result is a sure minimum.
    smallest = std::min(smallest, value);
  }
  hands[seat_] |= 1u << lead;
  return smallest + candidate.bonus;
}

uint32_t PlayRules::distinctReplies(uint32_t candidates, uint32_t inPlay) {
  if ((candidates & (candidates - 1)) == 0) return candidates;  // fewer than two
  // Two cards of a suit with nothing between them that anyone still holds (outside the
  // candidates) or that lies on the trick win and lose the same tricks, so only the lower is
  // tried.
  const uint32_t blockers = inPlay & ~candidates;
  int previous = std::countr_zero(candidates);
  uint32_t kept = 1u << previous;
  for (uint32_t rest = candidates & (candidates - 1); rest != 0; rest &= rest - 1) {
    const int c = std::countr_zero(rest);
    // The bits strictly between the two cards: for 2 and 5 this is 31 & ~7 = 24, bits 3 and 4.
    const uint32_t between = ((1u << c) - 1) & ~((2u << previous) - 1);
    if (suitOf(c) != suitOf(previous) || (blockers & between) != 0) kept |= 1u << c;
    // Moves on even when the card was dropped, so a run such as 2, 3, 4 is compared neighbour by
    // neighbour and only the 2 is kept.
    previous = c;
  }
  return kept;
}

}  // namespace vellisar
