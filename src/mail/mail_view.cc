/*
 * Presents the bodies of mail parts, which may lie apart in a text file, as one continuous
 * read-only file. The MailInput constructor reduces the part list to running end positions and
 * start offsets; reads and lookups then find their part by binary search in the ends, and reads
 * reach the text file through one cached block. Views hold the MailInput by shared pointer, so
 * they have the lists and the block in common. Once takeCopy has handed the input over, the lists
 * are empty and reads return 0 bytes.
 */
#include "mail/mail_view.h"

#include <algorithm>
#include <climits>

namespace tavrin {

namespace {

class MailViewFile : public File {
 public:
  MailViewFile(std::shared_ptr<MailInput> mail, EntryInfo info)
      : mail_(std::move(mail)), info_(info) {
    info_.size = mail_->length();
  }
  std::size_t readAt(char* into, std::size_t n, int64_t offset) override {
    return mail_->readAt(into, n, offset);
  }
  void writeAt(const char*, std::size_t, int64_t) override {
    throw FileSystemError(FileFailure::Denied);
  }
  int64_t length() override { return info_.size; }
  void truncate(int64_t) override { throw FileSystemError(FileFailure::Denied); }
  EntryInfo info() override { return info_; }
  void setPermissions(uint32_t) override { throw FileSystemError(FileFailure::Denied); }
  // Gives up this view's share of the mail; sourceLineAt answers 0 from then on.
  void close() override { mail_.reset(); }
  int64_t sourceLineAt(int64_t offset) override { return mail_ ? mail_->inputLineAt(offset) : 0; }

 private:
  std::shared_ptr<MailInput> mail_;
  EntryInfo info_;
};

}  // namespace

MailInput::MailInput(std::unique_ptr<File> input, MailText mail, bool copy)
    : input_(std::move(input)), mail_(std::move(mail)), copy_(copy) {
  // The view keeps one number a part besides the parts themselves.
  int64_t at = 0;
  ends_->reserve(mail_.parts.size());
  // Each part is let go as it is taken over.
  while (!mail_.parts.empty()) {
    const MailPart& p = mail_.parts.front();
    at += p.end - p.begin;
    // Ends are 1-based and one past the part: parts of 10 and 5 bytes give 11 and 16, and length()
    // takes the 1 off again to get 15.
    ends_->push_back(at + 1);
    parts_.push_back({p.begin, p.message, p.inputLine});
    // p refers to the front element, so the pop has to come last.
    mail_.parts.pop_front();
  }
  std::deque<MailPart>().swap(mail_.parts);
}

int64_t MailInput::messageAt(int64_t position) const {
  // The first end greater than the position marks the part: with ends 11 and 16, position 10 lies
  // in part 0 and position 11 in part 1. An empty part is never chosen, as it has no position of
  // its own.
  const auto at = std::upper_bound(ends_->begin(), ends_->end(), position);
  if (position < 1 || at == ends_->end()) return 0;
  return parts_[static_cast<std::size_t>(at - ends_->begin())].message;
}

int64_t MailInput::inputLineAt(int64_t offset) const {
  const auto at = std::upper_bound(ends_->begin(), ends_->end(), offset + 1);
  if (offset < 0 || at == ends_->end()) return 0;
  return parts_[static_cast<std::size_t>(at - ends_->begin())].inputLine;
}

std::size_t MailInput::readAt(char* into, std::size_t n, int64_t offset) {
  std::size_t done = 0;
  while (done < n && offset < length()) {
    const auto at = std::upper_bound(ends_->begin(), ends_->end(), offset + 1);
    const std::size_t i = static_cast<std::size_t>(at - ends_->begin());
    const int64_t within = offset - startOf(i);
    // A single read stops at the part's end, because the next part may begin elsewhere in the text
    // file. With ends 11 and 16, 8 bytes from offset 6 are read as 4 and 4.
    const std::size_t want = static_cast<std::size_t>(
        std::min<int64_t>(static_cast<int64_t>(n - done), (*at - 1) - offset));
    const std::size_t got = readText(into + done, want, parts_[i].begin + within);
    if (got == 0) break;
    done += got;
    offset += static_cast<int64_t>(got);
  }
  return done;
}

std::size_t MailInput::readText(char* into, std::size_t n, int64_t offset) {
  constexpr std::size_t kBlock = 64 * 1024;
  if (n >= kBlock) return mail_.text(*input_).readAt(into, n, offset);
  const int64_t blockEnd = blockBegin_ + static_cast<int64_t>(block_.size());
  // The block serves a request only when it holds all of it; otherwise it is refilled from the
  // requested offset. A block of 65536 bytes at 1000 ends at 66536, so 100 bytes at 66500 cause a
  // refill.
  if (offset < blockBegin_ || offset + static_cast<int64_t>(n) > blockEnd) {
    block_.resize(kBlock);
    std::size_t got = 0;
    while (got < kBlock) {
      const std::size_t r = mail_.text(*input_).readAt(block_.data() + got, kBlock - got,
                                                       offset + static_cast<int64_t>(got));
      if (r == 0) break;
      got += r;
    }
    block_.resize(got);
    blockBegin_ = offset;
  }
  const int64_t within = offset - blockBegin_;
  // Near the end of the text file the block can be shorter than the request, so fewer than n bytes
  // may be given.
  const std::size_t take =
      std::min(n, block_.size() - static_cast<std::size_t>(std::min<int64_t>(
                                      within, static_cast<int64_t>(block_.size()))));
  std::copy_n(block_.data() + within, take, into);
  return take;
}

void MailInput::lendPartEnds(std::vector<int64_t>& into) {
  into = std::move(*ends_);
  ends_ = &into;
}

std::unique_ptr<File> MailInput::takeCopy() {
  if (!copy_) return nullptr;
  copy_ = false;
  // With no ends left, length() is 0 and readAt returns before it would use the input that has
  // been moved away.
  ends_->clear();
  parts_.clear();
  return std::move(input_);
}

std::unique_ptr<File> MailInput::open() {
  return std::make_unique<MailViewFile>(shared_from_this(), input_->info());
}

std::string readAsMailLine(const MailCounts& c) {
  // Unquoted parts count as a change here but are not among the kinds listed: one message with
  // only those gives "Read as mail: 1 message."
  if (c.quotedPrintable + c.base64 + c.flowed + c.unquoted + c.notDecoded == 0) return "";
  std::string line =
      "Read as mail: " + std::to_string(c.messages) + (c.messages == 1 ? " message" : " messages");
  std::string kinds;
  auto add = [&](int64_t n, const char* kind) {
    if (n == 0) return;
    kinds += (kinds.empty() ? "" : ", ") + std::to_string(n) + " " + kind;
  };
  add(c.quotedPrintable, "quoted-printable");
  add(c.base64, "base64");
  add(c.flowed, "flowed");
  if (!kinds.empty()) line += "; " + kinds;
  if (c.notDecoded > 0) {
    line += "; " + std::to_string(c.notDecoded) +
            (c.notDecoded == 1 ? " part could not be decoded" : " parts could not be decoded");
  }
  return line + ".";
}

}  // namespace tavrin
