#include "platform/json_file_store.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "base/debug_log.h"
#include "base/errors.h"
#include "base/guard.h"
#include "base/json_depth.h"
#include "base/json_parse.h"

namespace vellisar {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct JsonFileStore::Shared {
  fs::path directory;
  fs::path file;
  GMainContext* context = nullptr;

  std::mutex mutex;
  std::condition_variable wake;
  // Written by the main thread under the mutex once loaded; the writer reads it under the mutex.
  Json values = Json::object();
  uint64_t issued = 0;
  bool stopping = false;
  // Writer thread only: false when the file on disk must not be replaced this run.
  bool writable = true;

  ~Shared() {
    if (context != nullptr) g_main_context_unref(context);
  }
};

// What only the main thread touches.
struct JsonFileStore::MainState {
  Completer<void> ready;
  bool loaded = false;
  uint64_t issued = 0;
  uint64_t settled = 0;
  std::deque<std::pair<uint64_t, Completer<bool>>> writes;
  std::deque<std::pair<uint64_t, Completer<void>>> flushes;

  void onLoaded() {
    loaded = true;
    ready.complete();
  }

  void onWritten(uint64_t serial, bool ok) {
    settled = serial;
    // Taken out first: a resumed awaiter may make new changes or destroy the store.
    std::vector<Completer<bool>> done;
    while (!writes.empty() && writes.front().first <= serial) {
      done.push_back(std::move(writes.front().second));
      writes.pop_front();
    }
    std::vector<Completer<void>> flushed;
    while (!flushes.empty() && flushes.front().first <= serial) {
      flushed.push_back(std::move(flushes.front().second));
      flushes.pop_front();
    }
    for (auto& c : done) c.complete(ok);
    for (auto& c : flushed) c.complete();
  }
};

namespace {

using Callback = std::function<void()>;

void postTo(GMainContext* context, Callback callback) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        guardCallback("settings file", *static_cast<Callback*>(data));
        return G_SOURCE_REMOVE;
      },
      new Callback(std::move(callback)),
      [](gpointer data) { delete static_cast<Callback*>(data); });
  g_source_attach(source, context);
  g_source_unref(source);
}

std::string errnoText(int error) { return g_strerror(error); }

constexpr size_t kTempSuffixLength = 6;  // the XXXXXX that g_mkstemp fills in

// Whether `name` is one of our temp files of `file`: its name, a dot and six letters or digits.
bool isTempName(const std::string& name, const std::string& fileName) {
  if (name.size() != fileName.size() + 1 + kTempSuffixLength) return false;
  if (name.compare(0, fileName.size(), fileName) != 0 || name[fileName.size()] != '.') return false;
  return std::all_of(name.end() - kTempSuffixLength, name.end(),
                     [](char c) { return g_ascii_isalnum(c); });
}

// Whether the open file `fd` is still the one at `path`.
bool isFileAt(int fd, const fs::path& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// A kill between creating a temp file and renaming it leaves the temp file behind; without this
// they pile up, one full copy of the settings each. A saving instance holds a lock on its temp
// file until the rename, so only a file nobody holds is a leftover.
void removeLeftoverTempFiles(const fs::path& directory, const fs::path& file) {
  const std::string fileName = file.filename().string();
  std::error_code error;
  std::vector<fs::path> candidates;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    if (isTempName(it->path().filename().string(), fileName) && it->is_regular_file(error)) {
      candidates.push_back(it->path());
    }
  }
  size_t removed = 0;
  for (const auto& path : candidates) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && isFileAt(fd, path) && ::unlink(path.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  if (removed > 0) {
    debugLog("JsonFileStore: removed " + std::to_string(removed) +
             " temp files of interrupted saves");
  }
}

// A new temp file of `file`, locked against the cleanup of another instance; -1 and errno when
// none can be made. Another instance's cleanup may remove the new file before the lock is taken,
// so the file must still be there once the lock is held.
int createLockedTemp(const fs::path& file, std::string& temp) {
  for (;;) {
    temp = file.string() + ".XXXXXX";
    const int fd = g_mkstemp(temp.data());
    if (fd < 0) return -1;
    // Where there are no locks, saving goes on without one.
    if (::flock(fd, LOCK_EX) != 0 || isFileAt(fd, temp)) return fd;
    ::close(fd);
  }
}

// Empty on success, else what went wrong.
std::string replaceFile(const fs::path& directory, const fs::path& file, const std::string& text) {
  if (g_mkdir_with_parents(directory.c_str(), 0700) != 0) {
    return "cannot create " + directory.string() + ": " + errnoText(errno);
  }
  // A unique temp name: another running instance may be saving at the same moment.
  std::string temp;
  int fd = createLockedTemp(file, temp);
  if (fd < 0) return "cannot create a file in " + directory.string() + ": " + errnoText(errno);
  // Holds the lock from the close, which may still report a write error, to the rename.
  const int lock = ::dup(fd);
  auto fail = [&](const std::string& what) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    if (lock >= 0) ::close(lock);
    return what + ": " + errnoText(error);
  };
  for (size_t offset = 0; offset < text.size();) {
    const ssize_t n = ::write(fd, text.data() + offset, text.size() - offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write " + temp);
    }
    offset += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("cannot sync " + temp);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail("cannot write " + temp);
  if (::rename(temp.c_str(), file.c_str()) != 0) return fail("cannot replace " + file.string());
  if (lock >= 0) ::close(lock);
  // Makes the rename itself survive a power cut; the data is already in place.
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

fs::path asideName(const fs::path& file) {
  GDateTime* now = g_date_time_new_now_local();
  gchar* stamp = g_date_time_format(now, "%Y%m%d-%H%M%S");
  g_date_time_unref(now);
  const std::string base = file.string() + ".corrupt-" + stamp;
  g_free(stamp);
  fs::path aside = base;
  std::error_code error;
  for (int n = 2; fs::exists(aside, error); ++n) aside = base + "-" + std::to_string(n);
  return aside;
}

// Reads the file into `values`. Returns false when the file on disk must not be replaced this
// run: it exists but cannot be read, or it does not parse and cannot be moved aside.
bool loadFile(const fs::path& file, Json& values) {
  gchar* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(file.c_str(), &contents, &length, &error)) {
    const bool absent = error->domain == G_FILE_ERROR && error->code == G_FILE_ERROR_NOENT;
    if (!absent) {
      debugLog(std::string("JsonFileStore: cannot read ") + file.string() + ": " + error->message +
               "; left as it is, and no change is saved this run");
    }
    g_error_free(error);
    return absent;
  }
  const std::string text(contents, length);
  g_free(contents);

  // Saving too deep a value would recurse once per level, and print it many times its size.
  std::string fault = jsonDepthFault(text).value_or("");
  if (fault.empty()) {
    try {
      Json parsed = parseOrderedJson(text);
      if (parsed.is_object()) {
        values = std::move(parsed);
        return true;
      }
      fault = "not a JSON object";
    } catch (const Json::exception& e) {
      fault = e.what();
    }
  }
  const fs::path aside = asideName(file);
  std::error_code moveError;
  fs::rename(file, aside, moveError);
  if (moveError) {
    debugLog("JsonFileStore: " + file.string() + " does not parse (" + fault +
             ") and cannot be moved aside (" + moveError.message() +
             "); left as it is, and no change is saved this run");
    return false;
  }
  debugLog("JsonFileStore: " + file.string() + " does not parse (" + fault + "); moved to " +
           aside.string() + ", starting empty");
  return true;
}

}  // namespace

JsonFileStore::JsonFileStore(fs::path directory)
    : shared_(std::make_shared<Shared>()), main_(std::make_shared<MainState>()) {
  shared_->directory = std::move(directory);
  shared_->file = shared_->directory / kFileName;
  shared_->context = g_main_context_ref_thread_default();
  writer_ = std::thread([s = shared_, weakMain = std::weak_ptr<MainState>(main_)] {
    // A result that arrives after the store is gone does nothing.
    auto deliver = [&](std::function<void(MainState&)> onMain) {
      postTo(s->context, [weakMain, onMain = std::move(onMain)] {
        if (auto main = weakMain.lock()) onMain(*main);
      });
    };
    removeLeftoverTempFiles(s->directory, s->file);
    {
      std::lock_guard lock(s->mutex);
      s->writable = loadFile(s->file, s->values);
    }
    deliver([](MainState& main) { main.onLoaded(); });

    uint64_t done = 0;
    std::unique_lock lock(s->mutex);
    for (;;) {
      s->wake.wait(lock, [&] { return s->stopping || s->issued > done; });
      if (s->issued == done) break;
      const uint64_t serial = s->issued;
      // Invalid UTF-8 must not throw on this thread; it is saved replaced instead.
      const std::string text =
          s->writable ? s->values.dump(2, ' ', false, Json::error_handler_t::replace) + "\n" : "";
      lock.unlock();
      bool ok = false;
      if (s->writable) {
        const std::string fault = replaceFile(s->directory, s->file, text);
        ok = fault.empty();
        if (!ok) debugLog("JsonFileStore: change not saved: " + fault);
      }
      deliver([serial, ok](MainState& main) { main.onWritten(serial, ok); });
      done = serial;
      lock.lock();
    }
  });
}

JsonFileStore::~JsonFileStore() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->wake.notify_one();
  writer_.join();
}

const fs::path& JsonFileStore::filePath() const { return shared_->file; }

Future<void> JsonFileStore::ready() { return main_->ready.future(); }

void JsonFileStore::checkLoaded() const {
  if (!main_->loaded) throw StateError("settings file used before it was loaded");
}

std::optional<std::string> JsonFileStore::getString(const std::string& key) const {
  checkLoaded();
  // Only the main thread changes the values, so reading here needs no lock.
  auto it = shared_->values.find(key);
  if (it == shared_->values.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<bool> JsonFileStore::getBool(const std::string& key) const {
  checkLoaded();
  auto it = shared_->values.find(key);
  if (it == shared_->values.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

template <typename Edit>
Future<bool> JsonFileStore::change(Edit edit) {
  checkLoaded();
  const uint64_t serial = ++main_->issued;
  {
    std::lock_guard lock(shared_->mutex);
    edit(shared_->values);
    shared_->issued = serial;
  }
  shared_->wake.notify_one();
  Completer<bool> done;
  main_->writes.emplace_back(serial, done);
  return done.future();
}

Future<bool> JsonFileStore::setString(const std::string& key, std::string value) {
  return change([&](Json& values) { values[key] = std::move(value); });
}

Future<bool> JsonFileStore::setBool(const std::string& key, bool value) {
  return change([&](Json& values) { values[key] = value; });
}

Future<bool> JsonFileStore::remove(const std::string& key) {
  return change([&](Json& values) { values.erase(key); });
}

Future<void> JsonFileStore::flush() {
  if (main_->settled >= main_->issued) return readyFuture();
  Completer<void> done;
  main_->flushes.emplace_back(main_->issued, done);
  return done.future();
}

}  // namespace vellisar
