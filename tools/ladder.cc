// Plays seeded matches between heuristic seats of chosen levels and prints what each seat won as
// JSON, so a change of the players can be judged by its results over many matches.
//
//   ladder --levels hard,normal,normal --matches 1000 [--seed 1]
//
// Match i uses seed (seed + i). A match the engine stops (an illegal bid, gift or card) counts as
// an engine error and adds nothing to the seats.
#include <array>
#include <cstdint>
#include <exception>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/ai_difficulty.h"
#include "players/heuristic_match.h"
#include "players/match_test_support.h"

namespace vellisar {
namespace {

constexpr const char* kUsage =
    "usage: ladder --levels L0,L1,L2 [--matches N] [--seed S]\n"
    "  levels: easy, normal or hard, one per seat\n";

std::optional<int> levelOf(const std::string& name) {
  for (AiDifficulty d : {AiDifficulty::easy, AiDifficulty::normal, AiDifficulty::hard}) {
    if (kAiDifficultyNames.nameOf(d) == name) return aiLevel(d);
  }
  return std::nullopt;
}

std::optional<std::array<int, 3>> parseLevels(const std::string& text) {
  std::array<int, 3> levels{};
  std::istringstream in(text);
  std::string word;
  int n = 0;
  while (std::getline(in, word, ',')) {
    const auto level = levelOf(word);
    if (!level || n == 3) return std::nullopt;
    levels[n++] = *level;
  }
  if (n != 3) return std::nullopt;
  return levels;
}

std::optional<uint64_t> parseCount(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 18) {
    return std::nullopt;
  }
  return std::stoull(text);
}

struct Tally {
  std::array<int64_t, 3> wins{};
  std::array<int64_t, 3> scoreSums{};
  int64_t played = 0;
  int64_t withoutWinner = 0;
  int64_t deals = 0;
  std::vector<std::string> errors;
};

void playOne(const std::array<int, 3>& levels, uint64_t seed, Tally& tally) {
  auto seats = makeHeuristicSeats(levels, seed);
  try {
    const MatchResult result =
        testing::playWholeMatch({seats[0].get(), seats[1].get(), seats[2].get()}, seed);
    ++tally.played;
    tally.deals += static_cast<int64_t>(result.history.size());
    if (result.winnerSeat) {
      ++tally.wins[*result.winnerSeat];
    } else {
      ++tally.withoutWinner;
    }
    for (int s = 0; s < 3 && s < static_cast<int>(result.finalScores.size()); ++s)
      tally.scoreSums[s] += result.finalScores[s];
  } catch (const std::exception& e) {
    tally.errors.push_back("seed " + std::to_string(seed) + ": " + e.what());
  }
}

int run(int argc, char** argv) {
  std::optional<std::array<int, 3>> levels;
  uint64_t matches = 100;
  uint64_t seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) {
      std::cerr << kUsage;
      return 2;
    }
    const std::string value = argv[++i];
    if (arg == "--levels") {
      levels = parseLevels(value);
      if (!levels) {
        std::cerr << "bad levels: " << value << "\n" << kUsage;
        return 2;
      }
    } else if (arg == "--matches" || arg == "--seed") {
      const auto n = parseCount(value);
      if (!n) {
        std::cerr << "bad number: " << value << "\n" << kUsage;
        return 2;
      }
      (arg == "--matches" ? matches : seed) = *n;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (!levels) {
    std::cerr << kUsage;
    return 2;
  }

  Tally tally;
  for (uint64_t i = 0; i < matches; ++i) playOne(*levels, seed + i, tally);

  static constexpr const char* kLevelNames[] = {"easy", "normal", "hard"};
  nlohmann::ordered_json out;
  out["matches"] = matches;
  out["firstSeed"] = seed;
  nlohmann::ordered_json seats = nlohmann::ordered_json::array();
  for (int s = 0; s < 3; ++s) {
    nlohmann::ordered_json seat;
    seat["seat"] = s;
    seat["level"] = kLevelNames[(*levels)[s]];
    seat["playStyle"] = s;
    seat["wins"] = tally.wins[s];
    seat["averageFinalScore"] = tally.played == 0 ? 0.0
                                                  : static_cast<double>(tally.scoreSums[s]) /
                                                        static_cast<double>(tally.played);
    seats.push_back(seat);
  }
  out["seats"] = seats;
  out["matchesWithoutWinner"] = tally.withoutWinner;
  out["averageDeals"] = tally.played == 0
                            ? 0.0
                            : static_cast<double>(tally.deals) / static_cast<double>(tally.played);
  out["engineErrors"] = static_cast<int64_t>(tally.errors.size());
  out["errors"] = tally.errors;
  std::cout << out.dump(2) << "\n";
  return tally.errors.empty() ? 0 : 1;
}

}  // namespace
}  // namespace vellisar

int main(int argc, char** argv) { return vellisar::run(argc, argv); }
