// Maps the program's file names onto a file system that tells case apart: the name as
// given if it exists, otherwise an entry matching each path component without regard to
// the case of a to z; a name that matches nothing keeps its own spelling.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "textio/file_info.h"

namespace tavrin {

class FileSystem;

class NameResolver {
 public:
  explicit NameResolver(FileSystem& fs) : fs_(fs) {}

  // The host path to use for name. For each component the spelling given comes first,
  // then its upper-case spelling, then the first matching entry in byte order.
  std::string resolve(const std::string& name);

  // The resolver remembers the entries of the directories it has listed, as long as a
  // directory stays unchanged, so that writing thousands of page files does not list the
  // directory again for each. The program tells it of the entries it creates or removes
  // itself, which keeps that memory current.
  void noteCreated(const std::string& hostPath);
  void noteRemoved(const std::string& hostPath);

  // True when name, one component in upper case, matches no entry of the current
  // directory in any case other than its own spelling, by the listing of that directory
  // made the first time this is asked and kept for the rest of the run (the program's own
  // creations added). Whether the name itself is there is for an exclusive create to find.
  bool noVariantListed(const std::string& name);

  // One directory's entries by their upper-case spelling; for each, the spelling first in
  // byte order. Entries spelled in upper case are left out: that spelling comes first in
  // byte order among all that match it, so a lookup tries it on the file system directly.
  // The page files the program writes, named in upper case, thus take no memory.
  struct Listing {
    DirectoryStamp stamp;
    std::unordered_map<std::string, std::string> byUpperCase;
    void add(std::string_view entryName);
  };

 private:
  struct Checked {
    std::string dir;  // the directory's spelling in the resolved path
    std::string key;  // its key in listings_
  };
  const Listing* listingOf(const std::string& dir);
  std::optional<std::string> caselessMatch(const std::string& dir, std::string_view component);
  bool exists(const std::string& path);
  std::string cacheKey(const std::string& dir);

  FileSystem& fs_;
  // Keyed by the directory's absolute spelling; the stamp tells a different directory
  // under the same spelling apart.
  std::unordered_map<std::string, Listing> listings_;
  // The listing that the latest resolve found current: the only one that a creation right
  // after may bring up to date without listing the directory again.
  std::optional<Checked> lastChecked_;
  std::optional<Listing> startListing_;  // the current directory when first asked
};

}  // namespace tavrin
