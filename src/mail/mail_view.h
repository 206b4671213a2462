// An input that is mail, as the readers of captures read it: the bodies of its parts one
// after another, headers left out, as one read-only file (the view), with where each part
// ends and which message each part belongs to. A view opened again reads the same text;
// every view shares the one reading of the mail.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "mail/mail_reader.h"
#include "textio/file_system.h"

namespace tavrin {

// Made with std::make_shared: every view holds a share of it.
class MailInput : public std::enable_shared_from_this<MailInput> {
 public:
  // input: the mail, open for reading; mail: what readMail made of it. copy: input is the
  // copy of an input read in order only, which takeCopy gives back.
  MailInput(std::unique_ptr<File> input, MailText mail, bool copy = false);

  const MailCounts& counts() const { return mail_.counts; }
  bool changed() const { return mail_.changed(); }
  // The length of the view in bytes.
  int64_t length() const { return ends_->empty() ? 0 : ends_->back() - 1; }
  // The 1-based view positions just after each part, in order: a line that begins at or
  // after one of them lies in a later part.
  const std::vector<int64_t>& partEnds() const { return *ends_; }
  // Moves the part ends into `into` and reads them there from now on, so that the mail
  // and the readers of its text keep one list: `into` must outlive every use of the views.
  void lendPartEnds(std::vector<int64_t>& into);
  // The number of the message at a 1-based view position (0 past the end).
  int64_t messageAt(int64_t position) const;
  // A read-only file that reads the view; its info is the input's, its size the view's.
  std::unique_ptr<File> open();
  // Up to n bytes of the view from a 0-based offset.
  std::size_t readAt(char* into, std::size_t n, int64_t offset);
  // The input line at which the part holding the 0-based view offset begins (0 past the end).
  int64_t inputLineAt(int64_t offset) const;
  // The copy the mail was read from, null when it was the input itself; the views read
  // nothing more after it.
  std::unique_ptr<File> takeCopy();

 private:
  int64_t startOf(std::size_t part) const { return part == 0 ? 0 : (*ends_)[part - 1] - 1; }
  // Up to n bytes of the text file from offset, through a read-ahead block: the parts lie
  // in the order of the text, so one read serves many small parts.
  std::size_t readText(char* into, std::size_t n, int64_t offset);

  std::unique_ptr<File> input_;
  MailText mail_;
  // The 1-based view position just after each part: part i is the view's bytes from
  // (i == 0 ? 0 : ends_[i - 1] - 1) to ends_[i] - 1, 0-based, the end excluded. In
  // ownEnds_, or lent out.
  std::vector<int64_t> ownEnds_;
  std::vector<int64_t>* ends_ = &ownEnds_;
  // What the view needs of each part: 16 bytes.
  struct ViewPart {
    int64_t begin = 0;      // its offset in the text file
    int32_t message = 0;    // the message it belongs to
    int32_t inputLine = 0;  // the input line at which it begins
  };
  std::deque<ViewPart> parts_;
  bool copy_;
  std::string block_;  // bytes of the text file from blockBegin_
  int64_t blockBegin_ = 0;
};

// The line that tells what reading the input as mail did, "" when no body was changed:
// "Read as mail: 12 messages; 3 quoted-printable, 2 base64, 4 flowed; 2 parts could not be
// decoded." (only the kinds met).
std::string readAsMailLine(const MailCounts& counts);

}  // namespace tavrin
