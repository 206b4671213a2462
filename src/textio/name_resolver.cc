#include "textio/name_resolver.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/text.h"

namespace tavrin {
namespace {

bool entryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// What identifies one state of a directory: any change of its entries moves its times.
struct DirStamp {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const DirStamp& o) const {
    return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

std::optional<DirStamp> stampOf(const std::string& dir) {
  struct stat st;
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return std::nullopt;
  return DirStamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
}

// One directory's entries by their upper-case spelling; for each, the spelling first in
// byte order (std::string compares bytes as unsigned char). Entries spelled in upper case
// are left out: that spelling comes first in byte order among all that match it, so a
// lookup tries it on the file system directly. The page files the program writes, named
// in upper case, thus take no memory however many there are.
struct Listing {
  DirStamp stamp;
  std::unordered_map<std::string, std::string> byUpperCase;
  void add(std::string_view entryName) {
    std::string upper = upperCase(entryName);
    if (upper == entryName) return;
    auto [it, inserted] = byUpperCase.try_emplace(std::move(upper), entryName);
    if (!inserted && entryName < it->second) it->second = std::string(entryName);
  }
};

// Keyed by the directory's absolute spelling; the stamp tells a different directory under
// the same spelling apart.
std::unordered_map<std::string, Listing>& listings() {
  static std::unordered_map<std::string, Listing> cache;
  return cache;
}

// A relative directory ("" for the current one) is keyed with the current directory in
// front: a directory removed and another made soon after may get the same inode and, within
// one tick of the file system's clock, the same times, and must not find the old listing.
std::string cacheKey(const std::string& dir) {
  if (!dir.empty() && dir.front() == '/') return dir;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return dir;
  return std::string(cwd) + "/" + dir;
}

// The listing that the latest resolveName found current, by the directory's spelling in
// the resolved path and by its key: the only one that a creation right after may bring
// up to date without listing the directory again.
struct Checked {
  std::string dir;
  std::string key;
};
std::optional<Checked>& lastChecked() {
  static std::optional<Checked> checked;
  return checked;
}

const Listing* listingOf(const std::string& dir) {
  std::optional<DirStamp> stamp = stampOf(dir);
  if (!stamp) return nullptr;
  auto& cache = listings();
  std::string key = cacheKey(dir);
  auto found = cache.find(key);
  if (found == cache.end() || !(found->second.stamp == *stamp)) {
    DIR* stream = ::opendir(dir.empty() ? "." : dir.c_str());
    if (stream == nullptr) return nullptr;
    Listing listing;
    listing.stamp = *stamp;
    while (const dirent* entry = ::readdir(stream)) listing.add(entry->d_name);
    ::closedir(stream);
    found = cache.insert_or_assign(key, std::move(listing)).first;
  }
  lastChecked() = Checked{dir, std::move(key)};
  return &found->second;
}

// The entry of dir whose name equals component without regard to the case of a to z,
// the first in byte order when several do; none when nothing matches or dir cannot be
// listed.
std::optional<std::string> caselessMatch(const std::string& dir, std::string_view component) {
  std::string upper = upperCase(component);
  if (upper != component && entryExists(dir + upper)) return upper;
  const Listing* listing = listingOf(dir);
  if (listing == nullptr) return std::nullopt;
  auto found = listing->byUpperCase.find(upper);
  if (found == listing->byUpperCase.end()) return std::nullopt;
  return found->second;
}

// hostPath split at its last "/" into the directory as the cache spells it and the entry.
std::pair<std::string, std::string> splitPath(const std::string& hostPath) {
  std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return {"", hostPath};
  return {hostPath.substr(0, slash + 1), hostPath.substr(slash + 1)};
}

}  // namespace

std::string resolveName(const std::string& name) {
  lastChecked().reset();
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

void noteEntryCreated(const std::string& hostPath) {
  auto [dir, entry] = splitPath(hostPath);
  auto& cache = listings();
  std::optional<Checked> checked = std::move(lastChecked());
  lastChecked().reset();
  const bool current = checked && checked->dir == dir;
  auto found = cache.find(current ? checked->key : cacheKey(dir));
  if (found == cache.end()) return;
  std::optional<DirStamp> stamp = stampOf(dir);
  if (!stamp) {
    cache.erase(found);
  } else if (current) {
    // Found current just before: the entry made since is the only change.
    found->second.add(entry);
    found->second.stamp = *stamp;
  } else if (!(found->second.stamp == *stamp)) {
    // Not looked at right before (the name existed as given): a changed directory is
    // listed again when it is needed.
    cache.erase(found);
  }
}

void noteEntryRemoved(const std::string& hostPath) {
  // Rare (a withdrawn page): the directory is simply listed again next time.
  listings().erase(cacheKey(splitPath(hostPath).first));
}

}  // namespace tavrin
