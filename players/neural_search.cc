/*
 * Picks a card by playing out guesses at the hidden hands. The search samples full deals from the
 * belief, tries each legal move in each deal, looks a few plays ahead and averages the value for
 * the seat to act. Lookahead ends either in a finished deal or in an estimator's opinion, and both
 * are put on one scale, contract won or lost relative to the other seats, so they can be compared.
 * The play net adds a small nudge to the averages and decides alone when no deal could be
 * searched. Moves travel as codes, which decodeMoveCode checks against the legal cards before they
 * become a play.
 */
#include "players/neural_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "players/belief_sampler.h"
#include "players/feature_encoders.h"

namespace vellisar {
namespace {

// Upper limit on samples per world; if none of the 40 is plausible, the last one is searched
// anyway.
constexpr int kPlausibleDraws = 40;
// A probability is at most 1, so the prior shifts a score by at most 0.01 point and matters only
// in near ties: means of 50.000 and 50.005 with priors 0.9 and 0.1 score 50.009 and 50.006.
constexpr double kPriorWeight = 0.01;

bool isCourtOfMarriage(Card c) { return c.rank == Rank::king || c.rank == Rank::queen; }

bool declarable(const PlayContext& c, Suit suit) {
  return std::find(c.declarableMarriages.begin(), c.declarableMarriages.end(), suit) !=
         c.declarableMarriages.end();
}

double logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// The trick's plays by seat, as the rollout keeps them.
std::array<int, 3> trickCardsOf(const Trick& trick) {
  std::array<int, 3> cards{kNone, kNone, kNone};
  for (const TrickPlay& p : trick.plays) {
    // Plays with a seat outside 0 to 2 are dropped, as they would write past the array.
    if (p.seat >= 0 && p.seat < 3) cards[p.seat] = p.card.code();
  }
  return cards;
}

// The declarer scores the contract won or lost, not the points taken. With contract 100 and points
// 110, 30 and 20, declarer first, the values become 100, 30, 20 and then, relative to the others,
// 75, -30, -45.
SeatValues terminalValue(const RolloutState& p) {
  SeatValues v{};
  for (int s = 0; s < 3; ++s) v[s] = p.trickPoints[s] + p.marriagePoints[s];
  const int d = p.declarer;
  v[d] = v[d] >= p.contract ? p.contract : -p.contract;
  return relativeValues(v);
}

}  // namespace

std::vector<int> legalMoveCodes(const PlayContext& c) {
  std::vector<int> codes;
  codes.reserve(c.legalCards.size());
  const bool leading = c.trick.plays.empty();
  for (Card card : c.legalCards) {
    const bool declares = leading && isCourtOfMarriage(card) && declarable(c, card.suit);
    codes.push_back(card.code() + (declares ? 24 : 0));
  }
  return codes;
}

std::optional<CardPlay> decodeMoveCode(int code, const PlayContext& c) {
  // The code may come from another thread's reply: anything outside the codes is no card.
  if (code < 0 || code >= kMoveCodeCount) return std::nullopt;
  const Card card = Card::fromCode(code >= 24 ? code - 24 : code);
  if (std::find(c.legalCards.begin(), c.legalCards.end(), card) == c.legalCards.end()) {
    return std::nullopt;
  }
  const bool leading = c.trick.plays.empty();
  if (leading && isCourtOfMarriage(card) && declarable(c, card.suit)) {
    return CardPlay{card, card.suit};
  }
  if (code < 24) return CardPlay{card, std::nullopt};
  if (leading && declarable(c, card.suit)) return CardPlay{card, card.suit};
  return std::nullopt;
}

SeatValues relativeValues(const SeatValues& v) {
  SeatValues r{};
  for (int j = 0; j < 3; ++j) r[j] = v[j] - (v[(j + 1) % 3] + v[(j + 2) % 3]) / 2;
  return r;
}

LeafEstimate WorldNetEstimator::evaluate(const RolloutState& position, int seatToMove) {
  if (features_.empty()) features_.resize(WorldEncoder::featureCount());
  FeatureWriter writer = FeatureWriter::cleared(features_);
  WorldEncoder::encode(writer, seatToMove, position);
  model_.net().forward(features_, outputs_);
  LeafEstimate e;
  // The net's outputs count seats from the mover, so they are turned back to absolute seats: with
  // seat 2 to move, output 1 belongs to seat 0.
  for (int j = 0; j < 3; ++j) e.values[(seatToMove + j) % 3] = outputs_[j] * 300.0;
  e.chance = logistic(outputs_[3]);
  return e;
}

HeuristicEstimator& HeuristicEstimator::shared() {
  static HeuristicEstimator instance;
  return instance;
}

LeafEstimate HeuristicEstimator::evaluate(const RolloutState& p, int) {
  constexpr int kAce = 1 << 5;
  constexpr int kTen = 1 << 4;
  LeafEstimate e;
  std::array<double, 3> strength{};
  double strengthSum = 0;
  for (int s = 0; s < 3; ++s) {
    e.values[s] = p.trickPoints[s] + p.marriagePoints[s];
    // The base of 0.5 keeps the sum above zero, so the division below holds even when no hand has
    // an ace, a ten or a trump.
    strength[s] = 0.5;
    for (int suit = 0; suit < 4; ++suit) {
      const int mask = p.hands[s][suit];
      if (mask & kAce) strength[s] += 3;
      if (mask & kTen) strength[s] += 2;
      if (suit == p.trump) strength[s] += 1.5 * std::popcount(static_cast<unsigned>(mask));
    }
    strengthSum += strength[s];
  }
  const int inPlay = 120 - (p.trickPoints[0] + p.trickPoints[1] + p.trickPoints[2]);
  // With 60 points in play and strengths 3.5, 0.5 and 2, the seats gain 35, 5 and 20.
  for (int s = 0; s < 3; ++s) e.values[s] += strength[s] / strengthSum * inPlay;
  // Landing exactly on the contract gives a chance of 0.5; 40 points above it gives about 0.73.
  e.chance = logistic((e.values[p.declarer] - p.contract) / 40.0);
  return e;
}

std::vector<MovePrior> NeuralSearch::policyPrior(const PlayContext& context) {
  if (playFeatures_.empty()) playFeatures_.resize(PlayEncoder::featureCount());
  FeatureWriter writer = FeatureWriter::cleared(playFeatures_);
  PlayEncoder::encode(writer, context);
  const std::span<const float> out = bundle_.play().run(playFeatures_);

  const std::vector<int> codes = legalMoveCodes(context);
  std::array<float, kMoveCodeCount> logits;
  // Codes that are not legal keep this value, whose exponential is zero beside any ordinary logit,
  // so they take no share of the probability.
  logits.fill(-1e9f);
  for (int code : codes) logits[code] = out[code];
  float top = -std::numeric_limits<float>::infinity();
  for (float l : logits) {
    if (l > top) top = l;  // NaN never compares greater
  }
  std::array<float, kMoveCodeCount> terms;
  double sum = 0;
  for (int i = 0; i < kMoveCodeCount; ++i) {
    // Subtracting the top logit makes the largest exponent 0, so large logits cannot overflow:
    // 1000 and 999 become 1 and about 0.37.
    const double term = std::exp(static_cast<double>(logits[i]) - top);
    terms[i] = static_cast<float>(term);
    sum += term;
  }
  const bool normal = sum > 0 && std::isfinite(sum);
  std::vector<MovePrior> prior;
  prior.reserve(codes.size());
  for (int code : codes) {
    // A NaN logit makes the sum NaN; every legal move then gets the same 1/48, which favours none
    // of them.
    const float p = normal ? static_cast<float>(terms[code] / sum) : 1.0f / kMoveCodeCount;
    prior.push_back({code, p});
  }
  return prior;
}

SeatValues NeuralSearch::leafValue(const RolloutState& position) {
  LeafEstimate e = estimator_.evaluate(position, position.seatToMove());
  // Replaces the declarer's points with the expected contract result, matching terminalValue:
  // chance 1 gives +contract, 0 gives -contract, and 0.75 at contract 100 gives 50.
  e.values[position.declarer] = position.contract * (2 * e.chance - 1);
  return relativeValues(e.values);
}

// Each seat picks the move best for itself, not against one common opponent. The position is
// changed in place, so each apply must be undone before the next move is tried. Equal values keep
// the earlier move.
SeatValues NeuralSearch::lookahead(RolloutState& position, int depth) {
  if (position.isOver()) return terminalValue(position);
  if (depth <= 0) return leafValue(position);
  const MoveList moves = position.legalMoves();
  if (moves.empty()) return leafValue(position);
  const int mover = position.seatToMove();
  SeatValues best{};
  bool any = false;
  for (int m : moves) {
    const MoveUndo u = position.apply(m);
    const SeatValues v = lookahead(position, depth - 1);
    position.undo(u);
    if (!any || v[mover] > best[mover]) best = v;
    any = true;
  }
  return best;
}

SearchResult NeuralSearch::search(const PlayContext& context, const SearchSettings& settings) {
  const auto start = std::chrono::steady_clock::now();
  static const CardBelief kNothingKnown;
  const BeliefSampler sampler(context.belief ? *context.belief : kNothingKnown);
  const std::vector<MovePrior> prior = policyPrior(context);
  const SimRules rules = SimRules::fromAgreements(context.rules);
  // A contradictory belief yields no worlds, which leaves the choice to the prior.
  const int worlds = sampler.isConsistent() ? settings.maxWorlds : 0;
  const int handSize = context.hand ? static_cast<int>(context.hand->size()) : 0;

  struct Tally {
    int move;
    double sum = 0;
    int count = 0;
  };
  std::vector<Tally> tallies;  // in the order the moves were first seen
  bool counted = false;
  int searched = 0;
  for (int j = 0; j < worlds; ++j) {
    // The first world ignores the clock, so even a zero budget gives a searched answer; shouldStop
    // can end the search before it.
    if (j > 0 && std::chrono::steady_clock::now() - start >= settings.timeBudget) break;
    if (settings.shouldStop && settings.shouldStop()) break;
    SeatMasks hands = sampler.sample(rng_);
    for (int draws = 1; draws < kPlausibleDraws && !isPlausibleWorld(hands, context); ++draws) {
      hands = sampler.sample(rng_);
    }
    RolloutState position;
    position.hands = hands;
    position.rules = rules;
    position.contract = static_cast<int>(context.contract);
    position.declarer = context.declarerSeat;
    for (int s = 0; s < 3; ++s) {
      position.trickPoints[s] = static_cast<int>(context.trickPoints[s]);
      position.marriagePoints[s] = static_cast<int>(context.marriagePoints[s]);
    }
    position.trickCards = trickCardsOf(context.trick);
    position.leader = context.trick.leader;
    // Each seat starts with eight cards, so a hand of five before playing means three tricks are
    // done.
    position.tricksDone = 8 - handSize;
    position.trump = context.trick.trump ? suitIndex(*context.trick.trump) : kNone;
    position.trumpDeclarer = context.trumpDeclarerSeat.value_or(kNone);

    const MoveList moves = position.legalMoves();
    if (moves.empty()) break;
    const int cardsLeft = position.cardsLeft();
    // One ply is taken off for the root move applied below. With 9 cards left the depth is 8,
    // which reaches the end of the deal; with a cap of 3 it is 2.
    const int depth = (cardsLeft <= settings.exactThreshold ? cardsLeft : settings.depthCap) - 1;
    for (int m : moves) {
      const MoveUndo u = position.apply(m);
      const SeatValues v = lookahead(position, depth);
      position.undo(u);
      auto it =
          std::find_if(tallies.begin(), tallies.end(), [m](const Tally& t) { return t.move == m; });
      if (it == tallies.end()) it = tallies.insert(tallies.end(), Tally{m});
      it->sum += v[context.seat];
      ++it->count;
    }
    counted = true;
    ++searched;
  }

  const auto priorOf = [&prior](int move) -> double {
    for (const MovePrior& p : prior) {
      if (p.move == move) return p.probability;
    }
    return 0;
  };
  SearchResult result;
  result.worldsSearched = searched;
  if (counted) {
    double bestScore = 0;
    bool any = false;
    for (const Tally& t : tallies) {
      // Dividing by the move's own count keeps the mean right even if a move was not offered in
      // every world.
      const double mean = t.sum / t.count;
      result.values[t.move] = mean;
      const double score = mean + kPriorWeight * priorOf(t.move);
      if (!any || score > bestScore) {
        bestScore = score;
        result.move = t.move;
      }
      any = true;
    }
    return result;
  }
  // No world was searched: the most probable move wins, the earlier one on a tie, and its value is
  // reported as 0.
  if (!prior.empty()) {
    const MovePrior* best = &prior.front();
    for (const MovePrior& p : prior) {
      if (p.probability > best->probability) best = &p;
    }
    result.move = best->move;
  }
  result.values[result.move] = 0;
  return result;
}

}  // namespace vellisar
