// The recovery page: one more page after the last page of a posting that rebuilds any one
// page that is lost or damaged. It records every page's content length and CRC-32, and the
// XOR of all page contents, in comment lines that BASIC passes over and mail carries as
// they are. Writers record pages with RecoveryRecorder; readers parse the page back and
// rebuild a page from the others with rebuildPage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/page_line.h"

namespace tavrin {

enum class PostingFormat { Script, Message };

// Most symbols on one line of the XOR block: 68 symbols are 51 bytes, and the line with its
// apostrophe is 69 bytes long.
inline constexpr std::size_t kParitySymbolsPerLine = 68;

// True for the first line of a recovery page (at the start of a line): it begins with
// kRecoveryLead.
inline bool isRecoveryFirstLine(std::string_view line) { return line.starts_with(kRecoveryLead); }
// True for the first line of a binary script's recovery page.
bool isScriptRecoveryFirstLine(std::string_view line);
// The last line of a recovery page begins with this, its own CRC-32 follows.
inline constexpr std::string_view kRecoveryCrcLead = "'crc ";

// The content of a page as the recovery page counts it: its lines right-trimmed, each
// followed by one LF.
void appendContentLine(std::string& content, std::string_view line);

struct PageDigest {
  int64_t length = 0;  // bytes of content
  uint32_t crc = 0;    // CRC-32 of the content
  bool operator==(const PageDigest&) const = default;
};

PageDigest digestOf(std::string_view content);

struct RecoveryPage {
  PostingFormat format = PostingFormat::Script;
  std::string name;               // the file a script carries, the text a message was made from
  std::vector<PageDigest> pages;  // page 1 first
  std::string parity;             // the XOR of every page's content, zero-padded to the longest
  bool operator==(const RecoveryPage&) const = default;
};

// The lines of the recovery page, without line ends.
std::vector<std::string> recoveryPageLines(const RecoveryPage& page);

// The recovery page read back from its content (its lines right-trimmed, each followed by
// LF, as appendContentLine makes it), or nothing when it is damaged: a line missing, out of
// its form, or the page's own CRC-32 wrong.
std::optional<RecoveryPage> parseRecoveryPage(std::string_view content);

// The name as the first line carries it: control bytes and double quotes as "_", as a
// script's second header line has it.
std::string recoveryName(std::string_view name);

// XORs content into parity (growing it to the content's length with zero bytes).
void xorInto(std::string& parity, std::string_view content);

// Page `missing` (1-based) from the recovery page and the XOR of the contents of every other
// page (othersXor); nothing when the result does not have the recorded length and CRC-32.
std::optional<std::string> rebuildPage(const RecoveryPage& page, int64_t missing,
                                       std::string_view othersXor);

// Records the pages a writer writes, one line at a time, for the recovery page.
class RecoveryRecorder {
 public:
  // A new page begins; lines added from now on are its content.
  void beginPage();
  void addLine(std::string_view line);
  // The page being recorded is complete.
  void endPage();
  // The page being recorded has lines.
  bool hasLines() const { return !current_.empty(); }
  RecoveryPage finish(PostingFormat format, std::string_view name) const;

 private:
  std::string current_;  // content of the page being recorded
  std::vector<PageDigest> pages_;
  std::string parity_;
};

}  // namespace tavrin
