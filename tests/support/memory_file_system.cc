/*
 * Keeps a whole file system in one sorted map from absolute path to node, with "/" present from
 * the start. Public calls turn their path into a key with walk(), which follows links and reports
 * missing directories, then look the key up with find(). New entries go through make(), which
 * numbers the node and counts a change on the parent directory. Open files share the node itself
 * rather than its key, so they keep working after the name is removed or renamed. Failures are
 * thrown as FileSystemError, except in the query calls, which turn them into an empty answer.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace tavrin::testing {

// One entry, whatever its type; it does not know its own name, which is only the key in the map. A
// rename therefore keeps the inode, data and permissions.
struct MemoryFileSystem::Node {
  EntryType type = EntryType::File;
  uint64_t inode = 0;
  std::string data;     // a file's bytes, a link's target
  int64_t changes = 0;  // a directory's count of changes to its entries
  uint32_t permissions = 0644;
};

namespace {

constexpr uint64_t kDevice = 1;
constexpr int kMaxLinks = 8;

[[noreturn]] void fail(FileFailure kind) { throw FileSystemError(kind); }

std::string parentOf(const std::string& key) {
  std::size_t slash = key.rfind('/');
  // A key directly under the root, such as "/a", has its only slash at 0 and would give an empty
  // string; the root is also its own parent.
  return slash == 0 ? "/" : key.substr(0, slash);
}

std::string join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// Splits at slashes and drops empty parts and ".", so "/a//./b/" and "a/b" both give a, b and
// relative paths start at the root. ".." is kept for walk(), which must resolve links before it
// can go up.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return parts;
}

// An open file on a shared node: what one handle writes, the others on that node read at once. The
// open count is shared too, so it stays valid even if the file outlives the file system.
class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<MemoryFileSystem::Node> node, std::shared_ptr<int> openCount,
             bool writable)
      : node_(std::move(node)), openCount_(std::move(openCount)), writable_(writable) {
    ++*openCount_;
  }
  ~MemoryFile() override {
    // Counts down only if close() has not done so, so that each file is counted once.
    if (open_) --*openCount_;
  }
  std::size_t readAt(char* into, std::size_t n, int64_t offset) override {
    const std::string& data = node_->data;
    if (offset >= static_cast<int64_t>(data.size())) return 0;
    // With 10 bytes of data, a read of 8 at offset 6 returns 4; a read at or past the end returns
    // 0.
    std::size_t take = std::min(n, data.size() - static_cast<std::size_t>(offset));
    std::memcpy(into, data.data() + offset, take);
    return take;
  }
  void writeAt(const char* from, std::size_t n, int64_t offset) override {
    if (!writable_) fail(FileFailure::DeviceError);
    std::string& data = node_->data;
    const std::size_t end = static_cast<std::size_t>(offset) + n;
    // A write past the end fills the gap with zeros: 2 bytes at offset 5 of a 3-byte file give 7
    // bytes, with bytes 3 and 4 zero. A write inside the data never shortens it.
    if (data.size() < end) data.resize(end, '\0');
    std::memcpy(data.data() + offset, from, n);
  }
  int64_t length() override { return static_cast<int64_t>(node_->data.size()); }
  void truncate(int64_t length) override { node_->data.resize(static_cast<std::size_t>(length)); }
  EntryInfo info() override {
    return {node_->type,
            {kDevice, node_->inode},
            static_cast<int64_t>(node_->data.size()),
            node_->permissions};
  }
  void setPermissions(uint32_t permissions) override { node_->permissions = permissions & 0777; }
  void close() override {
    if (open_) --*openCount_;
    open_ = false;
  }

 private:
  std::shared_ptr<MemoryFileSystem::Node> node_;
  std::shared_ptr<int> openCount_;
  bool writable_;
  bool open_ = true;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem() { make("/", EntryType::Directory); }
MemoryFileSystem::~MemoryFileSystem() = default;

std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::find(const std::string& key) const {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : it->second;
}

std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::make(const std::string& key,
                                                               EntryType type) {
  auto node = std::make_shared<Node>();
  node->type = type;
  node->inode = nextInode_++;
  nodes_[key] = node;
  // The root is its own parent and would otherwise count its own creation as a change.
  if (key != "/") touchParent(key);
  return node;
}

void MemoryFileSystem::touchParent(const std::string& key) {
  if (auto parent = find(parentOf(key))) ++parent->changes;
}

// The absolute key of what path names: every directory on the way must exist (links to
// directories followed); the last component is followed only when asked.
std::string MemoryFileSystem::walk(const std::string& path, bool followLast, int depth) {
  // Each link followed adds one to depth, so links that point at each other end in a failure
  // instead of endless recursion.
  if (depth > kMaxLinks) fail(FileFailure::NotAFile);
  const std::vector<std::string> parts = components(path);
  std::string at = "/";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (parts[i] == "..") {
      // Links before this point are already resolved, so ".." leaves the directory a link led to,
      // not the one that holds the link. At the root it stays there.
      at = parentOf(at);
      continue;
    }
    std::string next = join(at, parts[i]);
    std::shared_ptr<Node> node = find(next);
    if (node && node->type == EntryType::Link && (!last || followLast)) {
      const std::string& target = node->data;
      // A relative target counts from the directory holding the link: "/d/l" pointing to "../x"
      // walks "/d/../x" and gives "/x". The target's own last component is followed too, so chains
      // of links resolve fully.
      next = walk(target.starts_with("/") ? target : join(at, target), true, depth + 1);
      node = find(next);
    }
    // Only the directories on the way must exist. A missing last component still yields its key,
    // which lets callers create it or choose their own failure.
    if (!last && (!node || node->type != EntryType::Directory)) fail(FileFailure::PathNotFound);
    at = next;
  }
  return at;
}

void MemoryFileSystem::writeFile(const std::string& path, const std::string& bytes) {
  const std::vector<std::string> parts = components(path);
  std::string dir = "/";
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    dir = join(dir, parts[i]);
    if (!find(dir)) make(dir, EntryType::Directory);
  }
  // The last link is followed, so writing through a link changes its target and creates it if it
  // is missing.
  const std::string key = walk(path, true);
  std::shared_ptr<Node> node = find(key);
  if (!node) node = make(key, EntryType::File);
  node->data = bytes;
}

void MemoryFileSystem::makeDirectory(const std::string& path) {
  std::string dir = "/";
  for (const std::string& part : components(path)) {
    dir = join(dir, part);
    if (!find(dir)) make(dir, EntryType::Directory);
  }
}

void MemoryFileSystem::makeLink(const std::string& path, const std::string& target) {
  // The target is stored as given and not checked, so a link may point at nothing. The link
  // replaces an entry already at that path.
  make(walk(path, false), EntryType::Link)->data = target;
}

std::string MemoryFileSystem::readFile(const std::string& path) {
  try {
    std::shared_ptr<Node> node = find(walk(path, true));
    return node && node->type == EntryType::File ? node->data : std::string();
  } catch (const FileSystemError&) {
    return {};
  }
}

bool MemoryFileSystem::exists(const std::string& path) { return entry(path).has_value(); }

std::map<std::string, std::string> MemoryFileSystem::contents() const {
  std::map<std::string, std::string> out;
  for (const auto& [key, node] : nodes_) {
    if (key == "/") continue;
    // Directories show as "/" and links as "->" and their target, so a test can compare the whole
    // tree with one map; keys lose their leading slash.
    out[key.substr(1)] = node->type == EntryType::Directory ? "/"
                         : node->type == EntryType::Link    ? "->" + node->data
                                                            : node->data;
  }
  return out;
}

std::unique_ptr<File> MemoryFileSystem::openRead(const std::string& path) {
  std::shared_ptr<Node> node = find(walk(path, true));
  if (!node) fail(FileFailure::NotFound);
  if (node->type != EntryType::File) fail(FileFailure::NotAFile);
  return std::make_unique<MemoryFile>(node, openCount_, false);
}

std::unique_ptr<File> MemoryFileSystem::openScratch() {
  // Never entered in the map, so no path leads to it and it is gone when its last handle goes.
  auto node = std::make_shared<Node>();
  node->inode = nextInode_++;
  node->permissions = 0600;
  return std::make_unique<MemoryFile>(node, openCount_, true);
}

std::unique_ptr<File> MemoryFileSystem::openWrite(const std::string& path, WriteOpen how) {
  // A link at the end is not followed: CreateNew then fails with Exists and the other modes with
  // NotAFile.
  const std::string key = walk(path, false);
  std::shared_ptr<Node> node = find(key);
  if (node && how == WriteOpen::CreateNew) fail(FileFailure::Exists);
  if (node && node->type != EntryType::File) fail(FileFailure::NotAFile);
  if (!node && how == WriteOpen::Update) fail(FileFailure::NotFound);
  if (!node) node = make(key, EntryType::File);
  return std::make_unique<MemoryFile>(node, openCount_, true);
}

void MemoryFileSystem::remove(const std::string& path) {
  const std::string key = walk(path, false);
  std::shared_ptr<Node> node = find(key);
  if (!node) fail(FileFailure::NotFound);
  if (node->type == EntryType::Directory) fail(FileFailure::NotAFile);
  // Drops the name only; a file still open keeps its node through its own pointer.
  nodes_.erase(key);
  touchParent(key);
}

void MemoryFileSystem::rename(const std::string& from, const std::string& to, bool replace) {
  const std::string source = walk(from, false);
  const std::string dest = walk(to, false);
  std::shared_ptr<Node> node = find(source);
  if (!node) fail(FileFailure::NotFound);
  if (std::shared_ptr<Node> there = find(dest)) {
    if (!replace) fail(FileFailure::Exists);
    if (there->type == EntryType::Directory) fail(FileFailure::NotAFile);
  }
  // All checks come before this first change, so a failed rename leaves the tree as it was.
  // Erasing before inserting also keeps the entry when both names are the same.
  nodes_.erase(source);
  touchParent(source);
  nodes_[dest] = node;
  touchParent(dest);
}

std::optional<EntryInfo> MemoryFileSystem::infoAt(const std::string& path, bool followLast) {
  try {
    std::shared_ptr<Node> node = find(walk(path, followLast));
    if (!node) return std::nullopt;
    return EntryInfo{node->type,
                     {kDevice, node->inode},
                     static_cast<int64_t>(node->data.size()),
                     node->permissions};
  } catch (const FileSystemError&) {
    return std::nullopt;
  }
}

std::optional<EntryInfo> MemoryFileSystem::entry(const std::string& path) {
  return infoAt(path, false);
}

std::optional<EntryInfo> MemoryFileSystem::target(const std::string& path) {
  return infoAt(path, true);
}

std::optional<DirectoryStamp> MemoryFileSystem::stamp(const std::string& dir) {
  try {
    std::shared_ptr<Node> node = find(walk(dir.empty() ? "." : dir, true));
    if (!node || node->type != EntryType::Directory) return std::nullopt;
    // The count stands in for a clock, so two changes in quick succession still give different
    // stamps. Writing to an existing file does not alter it, since only names added or removed
    // count.
    return DirectoryStamp{{kDevice, node->inode}, node->changes, node->changes};
  } catch (const FileSystemError&) {
    return std::nullopt;
  }
}

std::vector<std::string> MemoryFileSystem::list(const std::string& dir) {
  std::vector<std::string> names;
  std::string key;
  try {
    key = walk(dir.empty() ? "." : dir, true);
  } catch (const FileSystemError&) {
    return names;
  }
  // The closing slash keeps "/ab" out of a listing of "/a". Keys with this prefix lie together in
  // the sorted map, so the loop can stop at the first one without it.
  const std::string prefix = key == "/" ? "/" : key + "/";
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix);
       ++it) {
    const std::string rest = it->first.substr(prefix.size());
    // For "/a", the key "/a/x" gives "x", while "/a/x/y" gives "x/y" and is skipped as deeper. The
    // empty rest is the root's own key.
    if (!rest.empty() && rest.find('/') == std::string::npos) names.push_back(rest);
  }
  return names;
}

}  // namespace tavrin::testing
