#include "textio/name_resolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "common/text.h"

namespace tavrin {
namespace {

bool entryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of dir whose name equals component without regard to the case of a to z,
// the first in byte order when several do; none when nothing matches or dir cannot be
// listed.
std::optional<std::string> caselessMatch(const std::string& dir, std::string_view component) {
  DIR* listing = ::opendir(dir.empty() ? "." : dir.c_str());
  if (listing == nullptr) return std::nullopt;
  const std::string wanted = upperCase(component);
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view entryName = entry->d_name;
    if (entryName.size() != wanted.size() || upperCase(entryName) != wanted) continue;
    // std::string compares bytes as unsigned char, which is byte order.
    if (!best || entryName < *best) best = std::string(entryName);
  }
  ::closedir(listing);
  return best;
}

}  // namespace

std::string resolveName(const std::string& name) {
  if (name.empty() || entryExists(name)) return name;

  // Walk the components; `resolved` ends with "/" whenever it is not empty.
  std::string resolved;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    bool last = slash == std::string::npos;
    std::string_view component =
        std::string_view(name).substr(start, last ? std::string::npos : slash - start);
    std::string spelled(component);
    if (!component.empty() && component != "." && component != ".." &&
        !entryExists(resolved + spelled)) {
      std::optional<std::string> match = caselessMatch(resolved, component);
      // Nothing beyond an unmatched component can exist: keep the rest as given.
      if (!match) return resolved + name.substr(start);
      spelled = *match;
    }
    resolved += spelled;
    if (last) break;
    resolved += '/';
    start = slash + 1;
  }
  return resolved;
}

}  // namespace tavrin
