#include "mail/mail_reader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "mail/flowed_text.h"
#include "mail/mail_header.h"
#include "mail/mail_lines.h"
#include "mail/transfer_decoding.h"

namespace tavrin {

namespace {

// Multiparts nested deeper than this are passed over.
constexpr std::size_t kMaxDepth = 20;
// A header field is kept up to this many bytes; what follows is passed over.
constexpr std::size_t kMaxField = 8192;
constexpr std::size_t kOutputBuffer = 64 * 1024;

int32_t clamped(int64_t n) { return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX)); }

// True when whole lines end with an empty one.
bool endsInEmptyLine(std::string_view lines) {
  if (lines.ends_with("\r\n")) {
    lines.remove_suffix(2);
  } else if (lines.ends_with('\n') || lines.ends_with('\r')) {
    lines.remove_suffix(1);
  }
  return lines.empty() || lines.ends_with('\n') || lines.ends_with('\r');
}

// The first header line of a message in mail that has no From lines between its messages:
// after an empty line, or, for the two fields that delivery puts first, anywhere (a message
// file need not end in an empty line, so the files of a Maildir joined do not have one).
bool startsMessage(std::string_view line, bool afterEmptyLine) {
  if (line.starts_with("Return-Path:") || line.starts_with("Delivered-To:")) return true;
  return afterEmptyLine && line.starts_with("Received:");
}

enum class Coding { Plain, QuotedPrintable, Base64 };

// A multipart being read.
struct Container {
  std::string delimiter;  // "--" and the boundary
  bool alternative = false;
  bool digest = false;
  int64_t message = 0;                  // the message it belongs to
  bool opened = false;                  // its first boundary line was met
  std::optional<std::size_t> preamble;  // the part that reads the preamble until then
  bool sawPlain = false;                // an alternative: a text/plain member was met
  std::vector<std::size_t> html;        // an alternative: its text/html members read so far
};

// Buffered writes at the end of the temporary file.
class Output {
 public:
  explicit Output(std::unique_ptr<File> file) : file_(std::move(file)), buffer_(kOutputBuffer) {}
  int64_t position() const { return flushed_ + static_cast<int64_t>(filled_); }
  void write(std::string_view bytes) {
    if (bytes.size() > kOutputBuffer - filled_) {
      flush();
      if (bytes.size() >= kOutputBuffer) {
        file_->writeAt(bytes.data(), bytes.size(), flushed_);
        flushed_ += static_cast<int64_t>(bytes.size());
        return;
      }
    }
    std::memcpy(buffer_.data() + filled_, bytes.data(), bytes.size());
    filled_ += bytes.size();
  }
  // Later writes go from position on, over what was written there.
  void rewind(int64_t position) {
    flush();
    flushed_ = position;
  }
  std::unique_ptr<File> finish() {
    flush();
    file_->truncate(flushed_);
    return std::move(file_);
  }

 private:
  void flush() {
    if (filled_ == 0) return;
    file_->writeAt(buffer_.data(), filled_, flushed_);
    flushed_ += static_cast<int64_t>(filled_);
    filled_ = 0;
  }
  std::unique_ptr<File> file_;
  std::vector<char> buffer_;
  std::size_t filled_ = 0;
  int64_t flushed_ = 0;
};

// Where the reader stands in the entity it reads.
enum class Where { Header, Body, Skip };

class MailReader {
 public:
  MailReader(FileSystem& fs, File& input, bool mbox) : fs_(fs), input_(input), mbox_(mbox) {}

  MailText read() {
    MailLines lines(input_);
    LinePiece piece;
    beginMessage();
    bool first = true;
    // The lines that may mean something in a body: in an mbox a From line after an empty
    // line and a quoted ">From " line; in other mail a line that begins a message
    // ("Return-Path:", "Delivered-To:", "Received:"); inside a multipart, its boundaries.
    const SkipRule plain(mbox_ ? ">" : "RD", mbox_ ? "F" : "");
    const SkipRule inMultipart(mbox_ ? ">-" : "RD-", mbox_ ? "F" : "");
    for (;;) {
      if (!first && !held_) {
        const SkipRule& rule = containers_.empty() ? plain : inMultipart;
        std::string_view passed;
        if (passesOverLines()) {
          passed = lines.skipLines(rule);
        } else if (passesOverQuotedPrintable()) {
          passed = lines.skipLiteralQuotedPrintable(rule);
        }
        if (!passed.empty()) passOver(passed, lines.offset());
      }
      if (!lines.next(piece)) break;
      take(piece, first);
      first = false;
    }
    held_.reset();  // the empty line that ends the last message of an mbox
    endMessage();
    MailText mail;
    mail.isMail = true;
    mail.counts = counts_;
    if (output_) mail.decoded = output_->finish();
    // Parts left out (a preamble, an HTML copy) and empty ones are no parts.
    std::erase_if(parts_, [](const MailPart& p) { return p.end <= p.begin; });
    mail.parts = std::move(parts_);
    return mail;
  }

 private:
  void take(const LinePiece& piece, bool first) {
    const bool whole = piece.whole();
    if (mbox_ && whole && (previousEmpty_ || first) && isMboxFromLine(piece.text)) {
      held_.reset();  // the empty line before a From line belongs to neither message
      if (!first) {
        endMessage();
        beginMessage();
      }
      previousEmpty_ = false;
      return;  // the From line belongs to no header and no body
    }
    if (held_) {
      process(*held_);
      held_.reset();
    }
    if (mbox_ && whole && piece.text.empty() && where_ != Where::Header) {
      // Held until the next line shows whether a From line follows it.
      heldEnd_.assign(piece.end);
      held_ = piece;
      held_->end = heldEnd_;
      previousEmpty_ = true;
      return;
    }
    if (!mbox_ && whole && !first && where_ != Where::Header &&
        startsMessage(piece.text, previousEmpty_)) {
      endMessage();
      beginMessage();
    }
    process(piece);
  }

  // A line of the message being read.
  void process(const LinePiece& piece) {
    std::string_view text = piece.text;
    const bool whole = piece.whole();
    bool unquoted = false;
    if (mbox_ && whole && text.starts_with('>')) {
      const std::size_t marks = text.find_first_not_of('>');
      if (marks != std::string_view::npos && text.substr(marks).starts_with("From ")) {
        text.remove_prefix(1);
        unquoted = true;
      }
    }
    previousEmpty_ = whole && text.empty();
    if (where_ == Where::Header && !headerLine(piece, text)) return;
    if (whole && !containers_.empty() && text.starts_with("--") && boundaryLine(piece, text)) {
      return;
    }
    if (where_ == Where::Body) bodyPiece(piece, text, unquoted);
  }

  // True when the lines ahead that begin with none of the bytes that can mean something
  // are taken as they stand, many at a time: in a plain body, or where nothing is read.
  bool passesOverLines() const {
    return where_ == Where::Skip ||
           (where_ == Where::Body && (raw_ || (coding_ == Coding::Plain && !flowed_)));
  }

  // In a quoted-printable body the lines that decode to themselves are taken as they
  // stand, many at a time.
  bool passesOverQuotedPrintable() const {
    return where_ == Where::Body && coding_ == Coding::QuotedPrintable && !flowed_;
  }

  // Lines passed over in bulk, ending at the input offset end.
  void passOver(std::string_view lines, int64_t end) {
    previousEmpty_ = endsInEmptyLine(lines);
    if (where_ != Where::Body) return;
    if (output_) {
      output_->write(lines);
      inputDone_ = end;
    } else {
      parts_.back().end = end;
    }
  }

  // A line of a header block; true when the line turned out to be the body's first.
  bool headerLine(const LinePiece& piece, std::string_view text) {
    if (!piece.lineStart) return false;  // the rest of a header line too long to keep
    if (text.empty() && piece.lineEnd) {
      endField();
      startBody(piece.after(), piece.line + 1);
      return false;
    }
    if (isBlank(text.front())) {
      if (field_.size() < kMaxField) field_.append(text.substr(0, kMaxField - field_.size()));
      return false;
    }
    endField();
    if (fieldNameLength(text) > 0) {
      field_.assign(text.substr(0, kMaxField));
      return false;
    }
    // No field and no empty line: the header block ended without its empty line.
    startBody(piece.offset, piece.line);
    return true;
  }

  void endField() {
    const std::size_t name = fieldNameLength(field_);
    if (name == 0) return;
    const std::string_view value = std::string_view(field_).substr(name + 1);
    if (equalsIgnoringCase(field_.substr(0, name), "content-type")) contentType_ = value;
    if (equalsIgnoringCase(field_.substr(0, name), "content-transfer-encoding")) {
      encoding_ = lowered(trimSpaceAndTab(value));
    }
    field_.clear();
  }

  void beginMessage() {
    ++counts_.messages;
    message_ = counts_.messages;
    beginEntity(std::nullopt);
  }

  // A header block begins: of a message, or of a member of the multipart at index member.
  void beginEntity(std::optional<std::size_t> member) {
    where_ = Where::Header;
    member_ = member;
    field_.clear();
    contentType_.clear();
    encoding_.clear();
  }

  void endMessage() {
    closePart();
    // Multiparts whose closing boundary never came.
    counts_.notDecoded += static_cast<int64_t>(containers_.size());
    containers_.clear();
    previousEmpty_ = false;
  }

  void startBody(int64_t offset, int64_t line) {
    ContentType ct = ContentType::of(contentType_);
    const bool digestMember = member_ && containers_[*member_].digest;
    if (ct.type.empty()) ct.type = digestMember ? "message/rfc822" : "text/plain";
    if (ct.type.starts_with("multipart/")) {
      if (containers_.size() >= kMaxDepth) {
        ++counts_.notDecoded;
        where_ = Where::Skip;
        return;
      }
      if (!ct.boundary.empty()) {
        Container c;
        c.delimiter = "--" + ct.boundary;
        c.alternative = ct.type == "multipart/alternative";
        c.digest = ct.type == "multipart/digest";
        c.message = message_;
        // The preamble is read in case the boundary never comes; its first line drops it.
        openPart(offset, line, Coding::Plain, false, false);
        c.preamble = parts_.size() - 1;
        containers_.push_back(std::move(c));
        return;
      }
      ++counts_.notDecoded;  // a multipart without a boundary: read as one part
    }
    if (ct.type == "message/rfc822" || ct.type == "message/global") {
      ++counts_.messages;
      message_ = counts_.messages;
      beginEntity(std::nullopt);
      return;
    }
    if (member_ && containers_[*member_].alternative) {
      Container& alt = containers_[*member_];
      if (ct.type == "text/html" && alt.sawPlain) {
        where_ = Where::Skip;
        return;
      }
      if (ct.type == "text/plain") {
        alt.sawPlain = true;
        for (std::size_t i : alt.html) drop(i);
        alt.html.clear();
      }
    }
    const Coding coding = encoding_ == "quoted-printable" ? Coding::QuotedPrintable
                          : encoding_ == "base64"         ? Coding::Base64
                                                          : Coding::Plain;
    const bool flowed = ct.type == "text/plain" && ct.format == "flowed";
    openPart(offset, line, coding, flowed, ct.delSp == "yes");
    if (member_ && containers_[*member_].alternative && ct.type == "text/html") {
      containers_[*member_].html.push_back(parts_.size() - 1);
    }
  }

  void openPart(int64_t offset, int64_t line, Coding coding, bool flowed, bool delSp) {
    closePart();
    where_ = Where::Body;
    coding_ = coding;
    flowed_ = flowed;
    raw_ = false;
    unquotedPart_ = false;
    base64_ = Base64Decoder();
    flow_ = FlowedText(delSp);
    flowLine_.clear();
    flowCR_ = false;
    partInput_ = offset;
    inputDone_ = offset;
    partOpen_ = true;
    const int64_t begin = output_ ? output_->position() : offset;
    parts_.push_back(MailPart{begin, begin, clamped(line), clamped(message_)});
    if (coding != Coding::Plain || flowed) ensureOutput();
  }

  void closePart() {
    if (!partOpen_) return;
    partOpen_ = false;
    if (output_) {
      if (!raw_) {
        decoded_.clear();
        if (coding_ == Coding::Base64) base64_.finish(decoded_);
        emit(decoded_);
        if (flowed_) {
          decoded_.clear();
          if (flowCR_) {
            flow_.take(flowLine_, "\r", decoded_);
          } else if (!flowLine_.empty()) {
            flow_.take(flowLine_, "", decoded_);
          }
          flow_.finish(decoded_);
          output_->write(decoded_);
        }
      }
      parts_.back().end = output_->position();
    }
    if (!raw_) {
      counts_.quotedPrintable += coding_ == Coding::QuotedPrintable;
      counts_.base64 += coding_ == Coding::Base64;
      counts_.flowed += flowed_;
    }
    counts_.unquoted += unquotedPart_;
    if (where_ == Where::Body) where_ = Where::Skip;
  }

  // A part read so far is left out after all.
  void drop(std::size_t i) { parts_[i].end = parts_[i].begin; }

  // From now on the parts stand in the temporary file: those read so far are copied there.
  void ensureOutput() {
    if (output_) return;
    output_.emplace(fs_.openScratch());
    for (MailPart& p : parts_) {
      const int64_t begin = output_->position();
      copyInput(p.begin, p.end);
      p.begin = begin;
      p.end = output_->position();
    }
  }

  void copyInput(int64_t begin, int64_t end) {
    std::string chunk(64 * 1024, '\0');
    while (begin < end) {
      const std::size_t want = static_cast<std::size_t>(
          std::min<int64_t>(end - begin, static_cast<int64_t>(chunk.size())));
      const std::size_t got = input_.readAt(chunk.data(), want, begin);
      if (got == 0) break;
      output_->write(std::string_view(chunk.data(), got));
      begin += static_cast<int64_t>(got);
    }
  }

  // The part was not valid for its encoding: it is read as it stands, from its first byte.
  void fail() {
    raw_ = true;
    ++counts_.notDecoded;
    output_->rewind(parts_.back().begin);
    copyInput(partInput_, inputDone_);
  }

  // Decoded bytes of the part, through the flowed text when it is flowed.
  void emit(std::string_view bytes) {
    if (!flowed_) {
      output_->write(bytes);
      return;
    }
    flowed_out_.clear();
    for (char c : bytes) {
      if (flowCR_) {
        flowCR_ = false;
        if (c == '\n') {
          flow_.take(flowLine_, "\r\n", flowed_out_);
          flowLine_.clear();
          continue;
        }
        flow_.take(flowLine_, "\r", flowed_out_);
        flowLine_.clear();
      }
      if (c == '\r') {
        flowCR_ = true;
      } else if (c == '\n') {
        flow_.take(flowLine_, "\n", flowed_out_);
        flowLine_.clear();
      } else {
        flowLine_.push_back(c);
        if (flowLine_.size() >= kOutputBuffer) {
          flow_.take(flowLine_, "", flowed_out_);
          flowLine_.clear();
        }
      }
    }
    output_->write(flowed_out_);
  }

  void bodyPiece(const LinePiece& piece, std::string_view text, bool unquoted) {
    if (unquoted) {
      unquotedPart_ = true;
      ensureOutput();
    }
    if (!output_) {
      parts_.back().end = piece.after();
      return;
    }
    if (raw_ || (coding_ == Coding::Plain && !flowed_)) {
      output_->write(text);
      output_->write(piece.end);
    } else if (coding_ == Coding::QuotedPrintable) {
      decoded_.clear();
      const QuotedPrintableLine qp = piece.whole() ? decodeQuotedPrintableLine(text, decoded_)
                                                   : QuotedPrintableLine{false, false};
      if (!qp.valid) {
        fail();
        output_->write(text);
        output_->write(piece.end);
      } else {
        if (!qp.softBreak) decoded_.append(piece.end);
        emit(decoded_);
      }
    } else if (coding_ == Coding::Base64) {
      decoded_.clear();
      base64_.take(text, decoded_);
      if (!base64_.valid()) {
        fail();
        output_->write(text);
        output_->write(piece.end);
      } else {
        emit(decoded_);
      }
    } else {
      decoded_.assign(text);
      decoded_.append(piece.end);
      emit(decoded_);
    }
    inputDone_ = piece.after();
  }

  // A line that begins with "--": true when it is a boundary of a multipart being read.
  bool boundaryLine(const LinePiece& piece, std::string_view text) {
    for (std::size_t k = containers_.size(); k-- > 0;) {
      const std::string& delimiter = containers_[k].delimiter;
      if (!text.starts_with(delimiter)) continue;
      std::string_view rest = text.substr(delimiter.size());
      const bool closing = rest.starts_with("--");
      if (closing) rest.remove_prefix(2);
      if (!trimSpaceAndTab(rest).empty()) continue;
      closePart();
      counts_.notDecoded += static_cast<int64_t>(containers_.size() - k - 1);
      containers_.resize(k + 1);
      Container& c = containers_[k];
      if (!c.opened) {
        c.opened = true;
        if (c.preamble) drop(*c.preamble);
      }
      if (closing) {
        containers_.pop_back();
        where_ = Where::Skip;  // the epilogue is not read
      } else {
        message_ = c.message;
        beginEntity(k);
      }
      inputDone_ = piece.after();
      return true;
    }
    return false;
  }

  FileSystem& fs_;
  File& input_;
  bool mbox_;
  std::optional<Output> output_;
  std::deque<MailPart> parts_;  // a part left out is made empty
  std::vector<Container> containers_;
  MailCounts counts_;
  int64_t message_ = 0;
  bool previousEmpty_ = false;
  std::optional<LinePiece> held_;  // an empty body line of an mbox, read once the next is known
  std::string heldEnd_;            // its line end

  // The entity being read.
  Where where_ = Where::Header;
  std::optional<std::size_t> member_;  // the multipart it is a member of, if it is one
  std::string field_;                  // the header field being read
  std::string contentType_;
  std::string encoding_;

  // The leaf part being read.
  bool partOpen_ = false;
  Coding coding_ = Coding::Plain;
  bool flowed_ = false;
  bool raw_ = false;  // read as it stands after it failed to decode
  bool unquotedPart_ = false;
  int64_t partInput_ = 0;  // the input offset of its first byte
  int64_t inputDone_ = 0;  // the input offset after the last body line read
  Base64Decoder base64_;
  FlowedText flow_{false};
  std::string flowLine_;  // the decoded line being gathered for flow_
  bool flowCR_ = false;   // flowLine_ ended at a CR that an LF may follow
  std::string decoded_;
  std::string flowed_out_;
};

}  // namespace

MailText readMail(FileSystem& fs, File& input) {
  bool mbox = false;
  {
    std::string probe(kMailProbe, '\0');
    std::size_t got = 0;
    while (got < probe.size()) {
      const std::size_t n =
          input.readAt(probe.data() + got, probe.size() - got, static_cast<int64_t>(got));
      if (n == 0) break;
      got += n;
    }
    probe.resize(got);
    if (!looksLikeMail(probe)) return {};
    const std::size_t lineEnd = probe.find_first_of("\r\n");
    mbox = isMboxFromLine(std::string_view(probe).substr(0, lineEnd));
  }
  return MailReader(fs, input, mbox).read();
}

}  // namespace tavrin
