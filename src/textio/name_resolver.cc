#include "textio/name_resolver.h"

#include <utility>

#include "common/text.h"
#include "textio/file_system.h"

namespace tavrin {
namespace {

// path split at its last "/" into the directory as the cache spells it and the entry.
std::pair<std::string, std::string> splitPath(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

}  // namespace

void NameResolver::Listing::add(std::string_view entryName) {
  std::string upper = upperCase(entryName);
  if (upper == entryName) return;
  auto [it, inserted] = byUpperCase.try_emplace(std::move(upper), entryName);
  if (!inserted && entryName < it->second) it->second = std::string(entryName);
}

bool NameResolver::exists(const std::string& path) { return fs_.entry(path).has_value(); }

// A relative directory ("" for the current one) is keyed with the current directory in
// front: a directory removed and another made soon after may get the same inode and, within
// one tick of the file system's clock, the same times, and must not find the old listing.
std::string NameResolver::cacheKey(const std::string& dir) {
  if (!dir.empty() && dir.front() == '/') return dir;
  std::string cwd = fs_.currentDirectory();
  if (cwd.empty()) return dir;
  return cwd + "/" + dir;
}

const NameResolver::Listing* NameResolver::listingOf(const std::string& dir) {
  std::optional<DirectoryStamp> stamp = fs_.stamp(dir);
  if (!stamp) return nullptr;
  std::string key = cacheKey(dir);
  auto found = listings_.find(key);
  if (found == listings_.end() || !(found->second.stamp == *stamp)) {
    Listing listing;
    listing.stamp = *stamp;
    for (const std::string& entry : fs_.list(dir)) listing.add(entry);
    found = listings_.insert_or_assign(key, std::move(listing)).first;
  }
  lastChecked_ = Checked{dir, std::move(key)};
  return &found->second;
}

// The entry of dir whose name equals component without regard to the case of a to z,
// the upper-case spelling first, then the first in byte order; none when nothing matches
// or dir cannot be listed.
std::optional<std::string> NameResolver::caselessMatch(const std::string& dir,
                                                       std::string_view component) {
  std::string upper = upperCase(component);
  if (upper != component && exists(dir + upper)) return upper;
  const Listing* listing = listingOf(dir);
  if (listing == nullptr) return std::nullopt;
  auto found = listing->byUpperCase.find(upper);
  if (found == listing->byUpperCase.end()) return std::nullopt;
  return found->second;
}

std::string NameResolver::resolve(const std::string& name) {
  lastChecked_.reset();
  if (name.empty() || exists(name)) return name;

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
        !exists(resolved + spelled)) {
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

bool NameResolver::noVariantListed(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      upperCase(name) != name) {
    return false;
  }
  if (!startListing_) {
    std::optional<DirectoryStamp> stamp = fs_.stamp("");
    if (!stamp) return false;
    startListing_.emplace();
    startListing_->stamp = *stamp;
    for (const std::string& entry : fs_.list("")) startListing_->add(entry);
  }
  return !startListing_->byUpperCase.contains(name);
}

void NameResolver::noteCreated(const std::string& hostPath) {
  auto [dir, entry] = splitPath(hostPath);
  if (startListing_ && dir.empty()) startListing_->add(entry);
  std::optional<Checked> checked = std::move(lastChecked_);
  lastChecked_.reset();
  const bool current = checked && checked->dir == dir;
  auto found = listings_.find(current ? checked->key : cacheKey(dir));
  if (found == listings_.end()) return;
  std::optional<DirectoryStamp> stamp = fs_.stamp(dir);
  if (!stamp) {
    listings_.erase(found);
  } else if (current) {
    // Found current just before: the entry made since is the only change.
    found->second.add(entry);
    found->second.stamp = *stamp;
  } else if (!(found->second.stamp == *stamp)) {
    // Not looked at right before (the name existed as given): a changed directory is
    // listed again when it is needed.
    listings_.erase(found);
  }
}

void NameResolver::noteRemoved(const std::string& hostPath) {
  // Rare (a withdrawn page, a temporary file): the directory is listed again next time.
  lastChecked_.reset();
  listings_.erase(cacheKey(splitPath(hostPath).first));
}

}  // namespace tavrin
