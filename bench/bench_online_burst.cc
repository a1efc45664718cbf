// A burst of bad frames over a loopback socket: how long the client takes to drop them all and
// the longest time the main loop goes without turning meanwhile (a click waits that long). Run it
// with stderr sent to a file or /dev/null: every dropped frame writes its log line.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/scheduler.h"
#include "online/game_client.h"
#include "online/scripted_game_server.h"

namespace vellisar {
namespace {

using testing::pumpLoopUntil;
using testing::ScriptedGameServer;

// The server on a thread and main context of its own, so that its writing is not counted as the
// client's stall.
class ServerThread {
 public:
  ServerThread() : context_(g_main_context_new()) {
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      {
        ScriptedGameServer server;
        {
          std::lock_guard lock(mutex_);
          server_ = &server;
          url_ = server.url();
        }
        started_.notify_all();
        while (!quit_) g_main_context_iteration(context_, TRUE);
      }
      g_main_context_pop_thread_default(context_);
    });
    std::unique_lock lock(mutex_);
    started_.wait(lock, [this] { return server_ != nullptr; });
  }
  ~ServerThread() {
    quit_ = true;
    g_main_context_wakeup(context_);
    thread_.join();
    g_main_context_unref(context_);
  }

  const std::string& url() const { return url_; }
  // Runs on the server's thread.
  void post(std::function<void(ScriptedGameServer&)> action) {
    auto* task = new std::pair<ServerThread*, std::function<void(ScriptedGameServer&)>>(
        this, std::move(action));
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* t = static_cast<decltype(task)>(data);
          t->second(*t->first->server_);
          return G_SOURCE_REMOVE;
        },
        task, [](gpointer data) { delete static_cast<decltype(task)>(data); });
  }

 private:
  GMainContext* context_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable started_;
  ScriptedGameServer* server_ = nullptr;
  std::string url_;
  std::atomic<bool> quit_ = false;
};

// The longest time between two redraws, each asked for by a 1 ms timer as GDK's frame clock
// does: a click is answered and its result drawn no later than that.
struct StallProbe {
  gint64 last = 0;
  gint64 longest = 0;
  guint timer = 0;
  bool asked = false;

  StallProbe() {
    last = g_get_monotonic_time();
    timer = g_timeout_add_full(G_PRIORITY_DEFAULT, 1, &StallProbe::ask, this, nullptr);
  }
  ~StallProbe() {
    g_source_remove(timer);
    while (asked) g_main_context_iteration(nullptr, TRUE);  // the redraw still asked for
  }
  static gboolean ask(gpointer data) {
    auto* probe = static_cast<StallProbe*>(data);
    if (!probe->asked) {
      probe->asked = true;
      g_idle_add_full(G_PRIORITY_HIGH_IDLE + 20, &StallProbe::draw, probe, nullptr);
    }
    return G_SOURCE_CONTINUE;
  }
  static gboolean draw(gpointer data) {
    auto* probe = static_cast<StallProbe*>(data);
    const gint64 now = g_get_monotonic_time();
    probe->longest = std::max(probe->longest, now - probe->last);
    probe->last = now;
    probe->asked = false;
    return G_SOURCE_REMOVE;
  }
  // Counting the redraw still to come.
  double longestMillis() const {
    return static_cast<double>(std::max(longest, g_get_monotonic_time() - last)) / 1000.0;
  }
};

void BM_BadFrameBurst(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  ServerThread server;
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
  double longest = 0;
  for (auto _ : state) {
    const int before = pongs;
    StallProbe probe;
    server.post([frames](ScriptedGameServer& s) {
      for (int i = 0; i < frames; ++i)
        s.sendText(R"({"v":1,"type":"event","event":{"kind":"noSuchEvent"}})");
      s.sendText(R"({"v":1,"type":"pong"})");  // the end of the burst
    });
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
