/*
 * Turns command-line words into one list of files sorted by base name, and maps positions in their
 * joined text back to a file, a byte or a mail message. listInputs collects entries in word order,
 * sorts them with nameBefore, then writes the names afresh, because an entry stores only where its
 * name begins. The position lookups are binary searches and need ascending ends: inputEnds when
 * filled, otherwise the caller's partEnds.
 */
#include "frontend/input_list.h"

#include <algorithm>

namespace tavrin {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The type of what a word names, looked up as the program's names are.
std::optional<EntryType> typeOf(FileSystem& fs, const std::string& name) {
  std::optional<EntryInfo> info = fs.targetOf(name);
  if (!info) return std::nullopt;
  return info->type;
}

// The type of what a path found in a directory leads to, spelled as it is: no other
// spelling is looked for (which would list the directory, thousands of names).
std::optional<EntryType> typeAt(FileSystem& fs, const std::string& path) {
  std::optional<EntryInfo> info = fs.target(path);
  if (!info) return std::nullopt;
  return info->type;
}

std::string_view baseOf(std::string_view name) { return name.substr(name.rfind('/') + 1); }

void add(InputList& list, uint32_t dir, std::string_view name) {
  list.files.push_back({dir, static_cast<uint32_t>(list.names.size())});
  list.names.append(name);
}

// The regular files of dir, dot files left out, added under directory index dirIndex.
void addFilesOf(FileSystem& fs, const std::string& dir, uint32_t dirIndex, InputList& list) {
  // dir must end in "/", since names are appended to it directly; one buffer serves all entries.
  std::string path = dir;
  fs.forEachEntry(dir, [&](std::string_view name) {
    if (name.empty() || name.front() == '.') return;
    path.resize(dir.size());
    path.append(name);
    // An entry that leads nowhere has no type, which compares unequal to File, so it is skipped.
    if (typeAt(fs, path) == EntryType::File) add(list, dirIndex, name);
  });
}

}  // namespace

std::string_view InputList::name(std::size_t i) const {
  // With names "a.txtbc" and entries at 0 and 5, name(0) is "a.txt" and name(1), the last, runs to
  // the end: "bc".
  const std::size_t end = i + 1 < files.size() ? files[i + 1].at : names.size();
  return std::string_view(names).substr(files[i].at, end - files[i].at);
}

std::string InputList::path(std::size_t i) const {
  return dirs[files[i].dir] + std::string(name(i));
}

std::string_view InputList::baseName(std::size_t i) const { return baseOf(name(i)); }

std::size_t InputList::inputOfPart(std::size_t part, const std::vector<int64_t>& partEnds) const {
  if (inputEnds.empty() || part >= partEnds.size()) return part;
  // lower_bound keeps a part that ends exactly with its input inside it: with inputEnds {11, 21},
  // a part ending at 11 lies in input 0.
  return static_cast<std::size_t>(
      std::lower_bound(inputEnds.begin(), inputEnds.end(), partEnds[part]) - inputEnds.begin());
}

std::size_t InputList::inputAt(int64_t position, const std::vector<int64_t>& partEnds) const {
  const std::vector<int64_t>& ends = inputEnds.empty() ? partEnds : inputEnds;
  // An end is the position after its input, hence upper_bound: with ends {11, 21}, position 10 is
  // in input 0, 11 in input 1.
  return static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), position) -
                                  ends.begin());
}

int64_t InputList::byteInInput(int64_t position, const std::vector<int64_t>& partEnds) const {
  const std::vector<int64_t>& ends = inputEnds.empty() ? partEnds : inputEnds;
  const std::size_t input = inputAt(position, partEnds);
  // With ends {11, 21}, position 15 is byte 15 - 11 + 1 = 5 of input 1.
  return input == 0 || input > ends.size() ? position : position - ends[input - 1] + 1;
}

int32_t InputList::messageAt(int64_t position, const std::vector<int64_t>& partEnds) const {
  const std::size_t part = static_cast<std::size_t>(
      std::upper_bound(partEnds.begin(), partEnds.end(), position) - partEnds.begin());
  return part < partMessages.size() ? partMessages[part] : 0;
}

bool nameBefore(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      const std::size_t ai = i, bj = j;
      while (i < a.size() && isDigit(a[i])) ++i;
      while (j < b.size() && isDigit(b[j])) ++j;
      // The values: leading zeros aside, the longer run is the larger number.
      const std::string_view x = a.substr(ai, i - ai), y = b.substr(bj, j - bj);
      // A run of zeros finds no other digit; min turns npos into the run's size, leaving an empty
      // value where substr would throw.
      const std::string_view xs = x.substr(std::min(x.find_first_not_of('0'), x.size()));
      const std::string_view ys = y.substr(std::min(y.find_first_not_of('0'), y.size()));
      // No number is ever built, so a run of any length compares without overflow.
      if (xs.size() != ys.size()) return xs.size() < ys.size();
      if (xs != ys) return xs < ys;
      if (x.size() != y.size()) return x.size() < y.size();
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  // A name that is a prefix of the other comes first; equal names give false, as sorting requires.
  return a.size() - i < b.size() - j;
}

std::optional<InputList> listInputs(FileSystem& fs, const std::vector<std::string>& words) {
  if (words.empty()) return std::nullopt;
  InputList list;
  // Index 0 is the empty directory, so path() gives a file's word back unchanged.
  list.dirs.emplace_back();
  for (const std::string& word : words) {
    const std::optional<EntryType> type = typeOf(fs, word);
    if (type == EntryType::File) {
      add(list, 0, word);
      continue;
    }
    // A word that names nothing has no type and ends here too, dropping the files already
    // collected.
    if (type != EntryType::Directory) return std::nullopt;
    if (list.directoryGiven.empty()) list.directoryGiven = word;
    // The directory as the system spells it, since what is in it is looked up as listed.
    std::string dir = fs.resolver().resolve(word);
    if (!dir.ends_with('/')) dir += '/';
    const bool maildir = typeAt(fs, dir + "cur") == EntryType::Directory &&
                         typeAt(fs, dir + "new") == EntryType::Directory;
    for (const std::string& part : maildir ? std::vector<std::string>{dir + "cur/", dir + "new/"}
                                           : std::vector<std::string>{dir}) {
      list.dirs.push_back(part);
      addFilesOf(fs, part, static_cast<uint32_t>(list.dirs.size() - 1), list);
    }
  }
  // Sorted by base name, and the names written again in that order.
  struct Found {
    // The length is kept because, once sorted, the next entry no longer marks where a name ends.
    uint32_t dir, at, length;
  };
  std::vector<Found> found;
  found.reserve(list.files.size());
  for (std::size_t i = 0; i < list.files.size(); ++i) {
    const std::string_view name = list.name(i);
    found.push_back({list.files[i].dir, list.files[i].at, static_cast<uint32_t>(name.size())});
  }
  // Swapping with an empty vector releases the memory, which clear() would keep.
  std::vector<InputList::Entry>().swap(list.files);
  // This views list.names, which must stay unmoved and unchanged until the last name is copied
  // into sorted.
  const std::string_view names = list.names;
  const auto base = [&](const Found& e) { return baseOf(names.substr(e.at, e.length)); };
  // Stable, so equal base names from different directories keep the order of the words, and cur/
  // before new/.
  std::stable_sort(found.begin(), found.end(),
                   [&](const Found& a, const Found& b) { return nameBefore(base(a), base(b)); });
  InputList sorted;
  sorted.dirs = std::move(list.dirs);
  sorted.directoryGiven = std::move(list.directoryGiven);
  sorted.files.reserve(found.size());
  sorted.names.reserve(list.names.size());
  for (const Found& f : found) add(sorted, f.dir, names.substr(f.at, f.length));
  return sorted;
}

}  // namespace tavrin
