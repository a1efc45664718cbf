// Drives a JsonFileStore in a process of its own for the tests that kill it or limit its disk.
//   json_file_store_test_writer loop <dir>           writes until killed; prints "writing" once
//   json_file_store_test_writer limited <dir> <max>  one write larger than a file-size limit;
//                                                    exits 0 when the write failed and the
//                                                    value held in memory
#include "platform/json_file_store_test_writer.h"

#include <glib.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/spawn.h"
#include "base/task.h"
#include "platform/json_file_store.h"

namespace vellisar {
namespace {

Task<void> writeForever(JsonFileStore& store) {
  co_await store.ready();
  for (int n = 1;; ++n) {
    store.setString("game_state", testWriterPayload(n));
    store.setBool("even", n % 2 == 0);
    co_await store.flush();
    if (n == 1) {
      std::printf("writing\n");
      std::fflush(stdout);
    }
  }
}

Task<void> writeOverLimit(JsonFileStore& store, size_t limit, int& status) {
  co_await store.ready();
  const std::string big(limit * 4, 'x');
  const bool saved = co_await store.setString("game_state", big);
  status = saved ? 1 : store.getString("game_state") == big ? 0 : 2;
}

}  // namespace
}  // namespace vellisar

int main(int argc, char** argv) {
  using namespace vellisar;
  if (argc < 3) return 64;
  const std::string mode = argv[1];
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int status = 3;
  if (mode == "loop") {
    JsonFileStore store(argv[2]);
    spawn(writeForever(store));
    g_main_loop_run(loop);
  } else if (mode == "limited" && argc == 4) {
    const size_t limit = std::strtoul(argv[3], nullptr, 10);
    // Past the limit a write fails with EFBIG instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit r{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &r) != 0) return 65;
    JsonFileStore store(argv[2]);
    spawn([](JsonFileStore& s, size_t lim, int& st, GMainLoop* l) -> Task<void> {
      co_await writeOverLimit(s, lim, st);
      g_main_loop_quit(l);
    }(store, limit, status, loop));
    g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
  return status;
}
