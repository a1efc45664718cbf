// A burst of bad frames over a loopback socket: how long the client takes to drop them all and
// the longest time the main loop goes without turning meanwhile (a click waits that long). Run it
// with stderr sent to a file or /dev/null: every dropped frame writes its log line.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <string>

#include "base/scheduler.h"
#include "online/game_client.h"
#include "online/scripted_game_server.h"

namespace vellisar {
namespace {

using testing::pumpLoopUntil;
using testing::ScriptedGameServer;

// The longest gap between turns of a 1 ms timer at the priority of input events.
struct StallProbe {
  gint64 last = 0;
  gint64 longest = 0;
  guint id = 0;

  StallProbe() {
    last = g_get_monotonic_time();
    id = g_timeout_add_full(G_PRIORITY_DEFAULT, 1, &StallProbe::tick, this, nullptr);
  }
  ~StallProbe() { g_source_remove(id); }
  // Counting the turn still to come.
  double longestMillis() const {
    return static_cast<double>(std::max(longest, g_get_monotonic_time() - last)) / 1000.0;
  }
  static gboolean tick(gpointer data) {
    auto* probe = static_cast<StallProbe*>(data);
    const gint64 now = g_get_monotonic_time();
    probe->longest = std::max(probe->longest, now - probe->last);
    probe->last = now;
    return G_SOURCE_CONTINUE;
  }
};

void BM_BadFrameBurst(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  ScriptedGameServer server;
  GlibScheduler scheduler;
  GameClient client(scheduler);
  bool connected = false;
  spawn([](GameClient& c, std::string url, bool& done) -> Task<void> {
    co_await c.connect(std::move(url));
    done = true;
  }(client, server.url(), connected));
  if (!pumpLoopUntil([&] { return connected; }) ||
      client.status().value() != ConnStatus::connected) {
    state.SkipWithError("no loopback connection");
    return;
  }
  int pongs = 0;
  auto subscription = client.messages().listen([&](const ServerMessage& m) {
    if (std::holds_alternative<PongMessage>(m)) ++pongs;
  });
  const std::string bad = R"({"v":1,"type":"event","event":{"kind":"noSuchEvent"}})";
  double longest = 0;
  for (auto _ : state) {
    const int before = pongs;
    for (int i = 0; i < frames; ++i) server.sendText(bad);
    server.sendText(R"({"v":1,"type":"pong"})");  // the end of the burst
    StallProbe probe;  // the server's writes above are not the client's stall
    if (!pumpLoopUntil([&] { return pongs > before; }, std::chrono::seconds(60))) {
      state.SkipWithError("the burst did not arrive");
      break;
    }
    longest = std::max(longest, probe.longestMillis());
  }
  state.counters["longest_stall_ms"] = longest;
  state.SetItemsProcessed(state.iterations() * frames);
  spawn(client.dispose());
}
BENCHMARK(BM_BadFrameBurst)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vellisar
