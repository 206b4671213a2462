/*
 * Lets the rest of a run read mail as the decoded text of its parts. A text view is registered
 * under the input's given name, so later openings through the same FileSystem get it without
 * knowing about mail, while the part ends and the mail line travel in the settings. One input can
 * be switched back to its own bytes; several are copied one after another into a joined text.
 */
#include "frontend/mail_input.h"

#include <algorithm>

#include "capture/capture_search.h"
#include "frontend/classification.h"
#include "textio/byte_reader.h"
#include "textio/file_errors.h"
#include "textio/file_name.h"
#include "textio/joined_inputs.h"
#include "textio/line_reader.h"

namespace tavrin {

namespace {

FileName inputFileName(const RunSettings& settings) {
  return {settings.inputName, settings.inputSpelling};
}

void addCounts(MailCounts& to, const MailCounts& c) {
  to.messages += c.messages;
  to.quotedPrintable += c.quotedPrintable;
  to.base64 += c.base64;
  to.flowed += c.flowed;
  to.unquoted += c.unquoted;
  to.notDecoded += c.notDecoded;
}

}  // namespace

std::shared_ptr<MailInput> readInputAsMail(FileSystem& fs, RunSettings& settings) {
  const FileName name = inputFileName(settings);
  std::unique_ptr<File> copy = fs.takeStandIn(name.given);
  // Noted before the move below, which leaves copy null.
  const bool standsIn = copy != nullptr;
  std::unique_ptr<File> input = standsIn ? std::move(copy) : fs.openInput(name.given);
  MailText mail = readMail(fs, *input);
  if (!mail.isMail) {
    if (standsIn) fs.setStandIn(name.given, std::move(input));
    return nullptr;
  }
  auto read = std::make_shared<MailInput>(std::move(input), std::move(mail), standsIn);
  fs.setStandIn(name.given, read->open());
  read->lendPartEnds(settings.partEnds);
  settings.mailLine = readAsMailLine(read->counts());
  return read;
}

std::optional<Mode> findInMailText(Console& console, FileSystem& fs, RunSettings& settings) {
  const FileName name = inputFileName(settings);
  std::string block;
  {
    // The scope closes this reader before the search opens the input again.
    ByteReader bytes(fs, name);
    block = bytes.readUpTo(static_cast<std::size_t>(
        std::min<int64_t>(bytes.length(), static_cast<int64_t>(kClassifyBlockSize))));
  }
  int64_t position = 0;
  Mode mode = classifyBlock(block, position);
  if (mode != Mode::ExtractScript && mode != Mode::FilterMessage) {
    LineReader in(fs, name);
    const CaptureSearch search = searchWholeInput(console, in);
    if (search.found != CaptureFound::Script && search.found != CaptureFound::Message) {
      return std::nullopt;
    }
    mode = search.found == CaptureFound::Script ? Mode::ExtractScript : Mode::FilterMessage;
    position = search.position;
  }
  // Counted from 1 in the text of the parts, not in the file: a marker opening the first part
  // gives 1 however long the headers are.
  settings.markerPosition = position;
  return mode;
}

int64_t joinSeveral(FileSystem& fs, InputList& list, RunSettings& settings) {
  std::vector<char> chunk(kCopyChunk);
  list.partMessages.clear();
  list.mail.reset();
  const auto asMail = [&](std::size_t i, File& input, File& joined, int64_t& at,
                          std::vector<int64_t>& ends) {
    const std::string name = list.path(i);
    MailText mail;
    try {
      mail = readMail(fs, input);
    } catch (const FileSystemError& e) {
      throw FileError(e.kind(), FileAction::Reading, name);
    }
    // Returning false leaves this input to joinInputs, to be joined as its own bytes.
    if (!mail.isMail) return false;
    if (!list.mail) list.mail.emplace();
    addCounts(*list.mail, mail.counts);
    // The parts before, of inputs that are no mail, belong to no message.
    list.partMessages.resize(ends.size(), 0);
    File& text = mail.text(input);
    for (const MailPart& part : mail.parts) {
      const int64_t begin = at;
      at += copyRange(text, part.begin, part.end, joined, at, chunk, name);
      // A part's last line ends there, as the input's does.
      if (at > begin) at = endLineAt(joined, at, name);
      // An empty part gets an end too, which keeps ends and partMessages in step. The offset at
      // counts from 0 and the end from 1: a part that leaves at at 120 records 121.
      ends.push_back(at + 1);
      list.partMessages.push_back(part.message);
    }
    return true;
  };
  const int64_t length = joinInputs(
      fs, list.size(), [&list](std::size_t i) { return list.path(i); }, settings.inputSpelling,
      settings.partEnds, asMail, &list.inputEnds);
  settings.mailLine = list.mail ? readAsMailLine(*list.mail) : std::string();
  return length;
}

// Also runs while an error is being handled, hence noexcept and the early return for null.
void readInputAsItIs(FileSystem& fs, RunSettings& settings, MailInput* mail) noexcept {
  if (mail == nullptr) return;
  const FileName name = inputFileName(settings);
  // The view of the parts has to go first; without a copy to put back, the name then leads to the
  // file itself.
  fs.takeStandIn(name.given);
  if (std::unique_ptr<File> copy = mail->takeCopy()) fs.setStandIn(name.given, std::move(copy));
  settings.partEnds.clear();
  settings.mailLine.clear();
}

}  // namespace tavrin
