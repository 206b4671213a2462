#include "frontend/mail_input.h"

#include <algorithm>

#include "capture/capture_search.h"
#include "frontend/classification.h"
#include "textio/byte_reader.h"
#include "textio/file_name.h"
#include "textio/line_reader.h"

namespace tavrin {

namespace {

FileName inputFileName(const RunSettings& settings) {
  return {settings.inputName, settings.inputSpelling};
}

}  // namespace

std::shared_ptr<MailInput> readInputAsMail(FileSystem& fs, RunSettings& settings) {
  const FileName name = inputFileName(settings);
  std::unique_ptr<File> copy = fs.takeStandIn(name.given);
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
  settings.markerPosition = position;
  return mode;
}

void readInputAsItIs(FileSystem& fs, RunSettings& settings, MailInput* mail) noexcept {
  if (mail == nullptr) return;
  const FileName name = inputFileName(settings);
  fs.takeStandIn(name.given);
  if (std::unique_ptr<File> copy = mail->takeCopy()) fs.setStandIn(name.given, std::move(copy));
  settings.partEnds.clear();
  settings.mailLine.clear();
}

}  // namespace tavrin
