/*
 * Starts URL launches through the plug-in and completes each future when the matching "launched"
 * event arrives. pending_ links the two by request id.
 */
#include "platform/url_launcher.h"

#include <nlohmann/json.hpp>

#include "base/debug_log.h"

namespace vellisar {

PluginUrlLauncher::PluginUrlLauncher(VlPluginService* service) : service_(service, "URL launcher") {
  service_.setEventListener([this](const std::string& event, const std::string& argument) {
    if (event == "launched") onLaunched(argument);
  });
}

Future<void> PluginUrlLauncher::launch(const std::string& url) {
  Completer<void> done;
  try {
    // The reply text is the key and must equal the dumped "request" of the answer: reply 7 matches
    // {"request": 7}.
    pending_.emplace(service_.call("launch", url), done);
  } catch (const PluginServiceError&) {
    done.completeError(std::current_exception());
  }
  return done.future();
}

void PluginUrlLauncher::onLaunched(const std::string& argument) {
  // With exceptions off, bad JSON gives a discarded value, which is no object.
  const auto answer = nlohmann::json::parse(argument, nullptr, false);
  if (!answer.is_object() || !answer.contains("request")) {
    debugLog("URL launcher: unreadable answer " + argument);
    return;
  }
  const auto found = pending_.find(answer["request"].dump());
  if (found == pending_.end()) return;
  // Copied and erased before completing, so a repeated answer finds nothing.
  auto done = found->second;
  pending_.erase(found);
  if (answer.contains("error")) {
    done.completeError(std::make_exception_ptr(
        PluginServiceError(answer["error"].is_string() ? answer["error"].get<std::string>()
                                                       : answer["error"].dump())));
  } else {
    done.complete();
  }
}

}  // namespace vellisar
