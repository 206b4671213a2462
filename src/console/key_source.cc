/*
 * Serves queued keys in order; once none are left, wait notes the end and answers Enter, so a
 * scripted run cannot block.
 */
#include "console/key_source.h"

namespace tavrin {

void ScriptedKeys::type(std::string_view text) {
  for (char c : text) keys_.emplace_back(1, c);
}

std::string ScriptedKeys::poll() {
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::string ScriptedKeys::wait() {
  if (keys_.empty()) {
    ended_ = true;
    return "\r";
  }
  return poll();
}

}  // namespace tavrin
