// Plays seeded matches between computer seats of chosen levels and prints what each seat won as
// JSON, so a change of the players can be judged by its results over many matches.
//
//   ladder --levels master,hard,hard --matches 1000 [--seed 1] [--jobs 4] [--assets assets]
//          [--rules classic|strict|everything|gentle|edit:N|JSON]
//
// Match i uses seed (seed + i), every match the same rules (classic unless --rules gives a
// preset, a random edit of the classic rules drawn from seed N, or an agreements JSON object).
// Each seat's win share comes with its 95 % Wilson interval. A match the engine stops (an illegal
// bid, gift or card) counts as an engine error and adds nothing to the seats. Master seats play
// through the background worker over the model files under the assets directory, one worker per
// job, on the real clock; their think time per card and how many searches got through all their
// worlds are reported too. Jobs are separate processes, each playing every J-th match.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/json_parse.h"
#include "platform/asset_store.h"
#include "players/heuristic_match.h"
#include "players/match_test_support.h"
#include "players/neural_player.h"
#include "players/neural_worker.h"
#include "testing/glib_task_runner.h"
#include "tools/rule_space.h"

namespace vellisar {
namespace {

using nlohmann::ordered_json;

constexpr const char* kUsage =
    "usage: ladder --levels L0,L1,L2 [--matches N] [--seed S] [--jobs J] [--assets DIR]\n"
    "              [--rules R]\n"
    "  levels: easy, normal, hard or master, one per seat\n"
    "  assets: the directory holding models/ (default: assets)\n"
    "  rules: classic, strict, everything, gentle, edit:N (a random edit of the classic rules\n"
    "         drawn from seed N) or an agreements JSON object (default: classic)\n";

// The index of "master" in kLevelNames and the last one levelOf() tries. A level is this index
// throughout, also where it is handed to a HeuristicPlayer.
constexpr int kMasterLevel = 3;
constexpr const char* kLevelNames[] = {"easy", "normal", "hard", "master"};

std::optional<int> levelOf(const std::string& name) {
  for (int level = 0; level <= kMasterLevel; ++level) {
    if (name == kLevelNames[level]) return level;
  }
  return std::nullopt;
}

// Needs three known names: "master,hard,hard" becomes {3, 2, 2}, while too few, a fourth or an
// empty word between commas gives none.
std::optional<std::array<int, 3>> parseLevels(const std::string& text) {
  std::array<int, 3> levels{};
  std::istringstream in(text);
  std::string word;
  int n = 0;
  while (std::getline(in, word, ',')) {
    const auto level = levelOf(word);
    // Testing `n` before the write below keeps a fourth name from going past the array.
    if (!level || n == 3) return std::nullopt;
    levels[n++] = *level;
  }
  if (n != 3) return std::nullopt;
  return levels;
}

// Takes decimal digits only, so signs and blanks are refused. The limit of 18 digits keeps the
// largest input, 999999999999999999, within 64 bits, so std::stoull cannot throw for overflow.
std::optional<uint64_t> parseCount(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 18) {
    return std::nullopt;
  }
  return std::stoull(text);
}

// What one process has counted. playOne() and the timed seats fill it; toJson() and add() carry it
// from a child process to the parent, so a new field must go into both or its count is lost when
// there are several jobs.
struct Tally {
  std::array<int64_t, 3> wins{};
  std::array<int64_t, 3> scoreSums{};
  int64_t played = 0;
  int64_t withoutWinner = 0;
  int64_t deals = 0;
  // One entry for each match that threw, or one when the Master worker could not be started. A
  // single entry is enough to make the exit status 1.
  std::vector<std::string> errors;
  int64_t masterCards = 0;
  double masterThinkMicros = 0;
  int64_t searches = 0;
  int64_t fullSearches = 0;
  bool workerStopped = false;

  ordered_json toJson() const {
    return {{"wins", wins},
            {"scoreSums", scoreSums},
            {"played", played},
            {"withoutWinner", withoutWinner},
            {"deals", deals},
            {"errors", errors},
            {"masterCards", masterCards},
            {"masterThinkMicros", masterThinkMicros},
            {"searches", searches},
            {"fullSearches", fullSearches},
            {"workerStopped", workerStopped}};
  }
  // Sums the counts and appends the errors; workerStopped stays true once one job has reported it.
  // A missing key throws, which playInJobs() treats as a failed job.
  void add(const ordered_json& j) {
    for (int s = 0; s < 3; ++s) {
      wins[s] += j.at("wins")[s].get<int64_t>();
      scoreSums[s] += j.at("scoreSums")[s].get<int64_t>();
    }
    played += j.at("played").get<int64_t>();
    withoutWinner += j.at("withoutWinner").get<int64_t>();
    deals += j.at("deals").get<int64_t>();
    for (const auto& e : j.at("errors")) errors.push_back(e.get<std::string>());
    masterCards += j.at("masterCards").get<int64_t>();
    masterThinkMicros += j.at("masterThinkMicros").get<double>();
    searches += j.at("searches").get<int64_t>();
    fullSearches += j.at("fullSearches").get<int64_t>();
    workerStopped = workerStopped || j.at("workerStopped").get<bool>();
  }
};

// Counted in the worker thread.
std::atomic<int64_t> gSearches{0};
// Atomic because the worker thread raises it while playShare() reads it from another thread. After
// fork() each job has its own copy, so the totals cover that job alone.
std::atomic<int64_t> gFullSearches{0};

// Passes the requests on to serveNeuralRequests() and only adds a callback. A search counts as
// full when it reached kWorkerMaxWorlds; the two counters later give allWorldsShare.
void countingWorker(WorkerContext& context, WorkerMessage start) {
  serveNeuralRequests(context, std::move(start), [](const SearchResult& r) {
    ++gSearches;
    if (r.worldsSearched == kWorkerMaxWorlds) ++gFullSearches;
  });
}

// A Master seat whose cards are timed from question to answer, as the table would wait.
class TimedMasterSeat : public MasterPlayer {
 public:
  TimedMasterSeat(NeuralWorkerClient& client, LcgRandom rng, Tally& tally)
      : MasterPlayer(client, rng), tally_(tally) {}

  // The clock runs across the whole co_await, so waiting for the answer is included. If the play
  // throws, neither the time nor the card is added, which keeps the sum and the count in step.
  Task<CardPlay> play(PlayContext c) override {
    const auto start = std::chrono::steady_clock::now();
    auto a = co_await MasterPlayer::play(std::move(c));
    tally_.masterThinkMicros +=
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    ++tally_.masterCards;
    co_return a;
  }

 private:
  Tally& tally_;
};

// Adds one finished match. Each entry of the history counts as a deal, and a seat that has no
// entry in finalScores adds nothing to its sum.
void record(const MatchResult& result, Tally& tally) {
  ++tally.played;
  tally.deals += static_cast<int64_t>(result.history.size());
  if (result.winnerSeat) {
    ++tally.wins[*result.winnerSeat];
  } else {
    ++tally.withoutWinner;
  }
  for (int s = 0; s < 3 && s < static_cast<int>(result.finalScores.size()); ++s)
    tally.scoreSums[s] += result.finalScores[s];
}

// The 95 % Wilson score interval of a share of wins.
std::array<double, 2> wilsonInterval(int64_t wins, int64_t played) {
  // Without matches nothing is known about the share, so the interval is the full range; this also
  // avoids a division by zero.
  if (played == 0) return {0.0, 1.0};
  constexpr double z = 1.959963984540054;
  const double n = static_cast<double>(played);
  const double p = static_cast<double>(wins) / n;
  // With 50 wins in 100 matches the centre is 0.5 and the half width about 0.096, giving roughly
  // 0.404 to 0.596. With 0 wins in 10 both are about 0.139, giving 0 to 0.28 rather than an
  // interval of no width.
  const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
  const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
  return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

// Plays one match and adds its result or its error to `tally`. `client` may be null only when no
// seat is a Master, since such a seat dereferences it; playShare() keeps to this by starting a
// client or returning early.
void playOne(const std::array<int, 3>& levels, uint64_t seed, const Agreements& rules,
             NeuralWorkerClient* client, Tally& tally) {
  try {
    std::array<std::unique_ptr<SeatPlayer>, 3> seats;
    for (int s = 0; s < 3; ++s) {
      // Derived from the match seed, so the same seed gives the seats the same generators again.
      // Seats are counted from 1 here but from 0 elsewhere in this function.
      const uint64_t seatSeedValue = seatSeed(seed, s + 1);
      if (levels[s] == kMasterLevel) {
        // As the factory builds a Master seat: the generator from the seed's low 32 bits.
        seats[s] = std::make_unique<TimedMasterSeat>(
            *client, LcgRandom(static_cast<uint32_t>(seatSeedValue)), tally);
      } else {
        seats[s] = std::make_unique<HeuristicPlayer>(levels[s], s, LcgRandom(seatSeedValue));
      }
    }
    const std::array<SeatPlayer*, 3> players{seats[0].get(), seats[1].get(), seats[2].get()};
    // Without a Master seat playWholeMatch() is enough. With one, the match runs as a task on the
    // main context with a GLib clock.
    if (!client) {
      record(testing::playWholeMatch(players, seed, rules), tally);
      return;
    }
    GlibScheduler clock;
    testing::DealYieldingPresenter presenter(clock);
    MatchRunner runner(players, presenter, nullptr, std::nullopt, LcgRandom(seed), rules);
    record(testing::runTaskOnMainContext(runner.run(), std::chrono::hours(2)), tally);
  } catch (const std::exception& e) {
    // A throw ends this match only. record() runs after a match has finished, so no win, score or
    // deal was added; think times of Master cards already played do stay in the tally.
    tally.errors.push_back("seed " + std::to_string(seed) + ": " + e.what());
  }
}

// Plays matches job, job + jobs, ... of the run.
Tally playShare(const std::array<int, 3>& levels, const Agreements& rules, uint64_t seed,
                uint64_t matches, uint64_t job, uint64_t jobs, const std::string& assets) {
  Tally tally;
  // The client keeps the scheduler it was started with, so the scheduler must outlive it.
  GlibScheduler clock;
  std::unique_ptr<NeuralWorkerClient> client;
  const bool master = std::ranges::find(levels, kMasterLevel) != levels.end();
  if (master) {
    // Only a run with a Master seat needs the model files, so the other levels play without an
    // assets directory.
    const AssetStore store(assets);
    client = testing::runTaskOnMainContext(startNeuralWorker(
        clock, [&store](const std::string& path) { return loadModelAsset(store, path); },
        countingWorker));
    // Returning an error instead of ending the process lets the caller still print a report, with
    // no matches from this job and exit status 1.
    if (!client) {
      tally.errors.push_back("the Master level needs models/play.bin and models/hand.bin under " +
                             assets);
      return tally;
    }
  }
  // With 10 matches and 4 jobs, job 1 plays i = 1, 5 and 9. The shares never overlap, and the
  // seeds played do not depend on the number of jobs.
  for (uint64_t i = job; i < matches; i += jobs)
    playOne(levels, seed + i, rules, client.get(), tally);
  if (client) {
    // Read before dispose(), so that the shutdown below cannot show up in it.
    tally.workerStopped = client->stopped();
    client->dispose();
    // Gives the worker up to ten seconds to end before its counters are read.
    client->waitForWorkerExit(std::chrono::seconds(10));
  }
  tally.searches = gSearches;
  tally.fullSearches = gFullSearches;
  return tally;
}

// Runs the jobs as child processes and adds up what they report through pipes.
std::optional<Tally> playInJobs(const std::array<int, 3>& levels, const Agreements& rules,
                                uint64_t seed, uint64_t matches, uint64_t jobs,
                                const std::string& assets) {
  // A single job plays in this process and needs neither fork() nor a pipe.
  if (jobs <= 1) return playShare(levels, rules, seed, matches, 0, 1, assets);
  std::vector<std::pair<pid_t, int>> children;
  for (uint64_t job = 0; job < jobs; ++job) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    // The parent plays nothing itself when there are several jobs, so each child starts its own
    // scheduler and worker after the fork and inherits none from here.
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
      close(fds[0]);
      const std::string text =
          playShare(levels, rules, seed, matches, job, jobs, assets).toJson().dump();
      std::size_t written = 0;
      // write() may take only part of the text, so the loop goes on from `written` until all of it
      // is sent.
      while (written < text.size()) {
        const ssize_t n = write(fds[1], text.data() + written, text.size() - written);
        if (n <= 0) _exit(1);
        written += static_cast<std::size_t>(n);
      }
      close(fds[1]);
      // Leaves without the exit handlers and stdio buffers that the child inherited from the
      // parent.
      _exit(0);
    }
    // The parent must drop its copy of the write end, or read() below would never see the end of
    // the child's text.
    close(fds[1]);
    children.emplace_back(pid, fds[0]);
  }
  Tally total;
  bool ok = true;
  // Reads the children in job order. Each pipe is emptied before waitpid(), because a child
  // blocked on a full pipe would never exit; later children may wait in write() until their turn.
  for (auto [pid, fd] : children) {
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // Text that cannot be parsed or lacks a key marks the run as failed, but the loop still reads
    // and reaps the remaining children.
    try {
      total.add(parseOrderedJson(text));
    } catch (const std::exception& e) {
      std::cerr << "a job failed: " << e.what() << "\n";
      ok = false;
    }
  }
  if (!ok) return std::nullopt;
  return total;
}

// Returns 2 for wrong arguments, 1 when the jobs gave no total or an error was recorded, and 0
// otherwise.
int run(int argc, char** argv) {
  std::optional<std::array<int, 3>> levels;
  uint64_t matches = 100;
  uint64_t seed = 1;
  uint64_t jobs = 1;
  std::string assets = "assets";
  std::string rulesName = "classic";
  Agreements rules;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Each option takes a value, so a last word standing alone is refused.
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
    } else if (arg == "--matches" || arg == "--seed" || arg == "--jobs") {
      const auto n = parseCount(value);
      // --jobs must lie between 1 and 256, while --matches and --seed may be 0.
      if (!n || (arg == "--jobs" && (*n == 0 || *n > 256))) {
        std::cerr << "bad number: " << value << "\n" << kUsage;
        return 2;
      }
      (arg == "--matches" ? matches : arg == "--seed" ? seed : jobs) = *n;
    } else if (arg == "--assets") {
      assets = value;
    } else if (arg == "--rules") {
      const std::optional<Agreements> given = training::rulesFromArgument(value);
      if (!given) {
        std::cerr << "bad rules: " << value << "\n" << kUsage;
        return 2;
      }
      // Kept as typed for the report; `rules` holds what it stands for.
      rulesName = value;
      rules = *given;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  // --levels is the one option without a default.
  if (!levels) {
    std::cerr << kUsage;
    return 2;
  }

  const std::optional<Tally> result = playInJobs(*levels, rules, seed, matches, jobs, assets);
  if (!result) return 1;
  const Tally& tally = *result;

  ordered_json out;
  out["matches"] = matches;
  out["firstSeed"] = seed;
  out["rulesName"] = rulesName;
  out["rules"] = rules.toJsonText();
  ordered_json changed = ordered_json::object();
  const ordered_json classic = kClassicAgreements.toJson();
  const ordered_json given = rules.toJson();
  // Collects the keys whose value differs, so a run with the classic rules reports an empty
  // object.
  for (const auto& [key, value] : given.items()) {
    if (classic.at(key) != value) changed[key] = value;
  }
  out["rulesChangedFromClassic"] = changed;
  ordered_json seats = ordered_json::array();
  // At least 1, so the shares and averages come out as 0 when no match was finished.
  const double played = static_cast<double>(std::max<int64_t>(tally.played, 1));
  for (int s = 0; s < 3; ++s) {
    ordered_json seat;
    seat["seat"] = s;
    seat["level"] = kLevelNames[(*levels)[s]];
    // The seat index, which playOne() also passes to each HeuristicPlayer.
    seat["playStyle"] = s;
    seat["wins"] = tally.wins[s];
    seat["winShare"] = static_cast<double>(tally.wins[s]) / played;
    // Takes the true count rather than `played`, so a run without finished matches shows the full
    // range from 0 to 1.
    seat["winShare95"] = wilsonInterval(tally.wins[s], tally.played);
    seat["averageFinalScore"] = static_cast<double>(tally.scoreSums[s]) / played;
    seats.push_back(seat);
  }
  out["seats"] = seats;
  out["matchesWithoutWinner"] = tally.withoutWinner;
  out["averageDeals"] = static_cast<double>(tally.deals) / played;
  // Left out when no Master card was timed, which also keeps the mean below from dividing by zero.
  if (tally.masterCards > 0) {
    ordered_json master;
    master["cards"] = tally.masterCards;
    // From microseconds to milliseconds: a sum of 3000000 over 1000 cards gives 3.
    master["meanThinkMs"] =
        tally.masterThinkMicros / 1000.0 / static_cast<double>(tally.masterCards);
    master["workerSearches"] = tally.searches;
    master["allWorldsShare"] = tally.searches == 0 ? 0.0
                                                   : static_cast<double>(tally.fullSearches) /
                                                         static_cast<double>(tally.searches);
    master["workerStopped"] = tally.workerStopped;
    out["master"] = master;
  }
  out["engineErrors"] = static_cast<int64_t>(tally.errors.size());
  out["errors"] = tally.errors;
  std::cout << out.dump(2) << "\n";
  // The report has been printed by now, so a caller gets the figures of the finished matches even
  // with status 1.
  return tally.errors.empty() ? 0 : 1;
}

}  // namespace
}  // namespace vellisar

int main(int argc, char** argv) { return vellisar::run(argc, argv); }
