#include "frontend/mail_input.h"

#include <algorithm>

#include "capture/capture_search.h"
#include "frontend/classification.h"

namespace tavrin {

namespace {

FileName inputFileName(const RunSettings& settings) {
  return {settings.inputName, settings.inputSpelling};
}

void reopenInput(TextFiles& files, const RunSettings& settings) {
  files.closeFile(1);
  files.openFile(inputFileName(settings), OpenMode::Binary, 1);
}

}  // namespace

std::shared_ptr<MailInput> readInputAsMail(TextFiles& files, RunSettings& settings) {
  FileSystem& fs = files.fileSystem();
  const FileName name = inputFileName(settings);
  std::unique_ptr<File> input = fs.openInput(name.given);
  MailText mail = readMail(fs, *input);
  if (!mail.isMail) return nullptr;
  auto read = std::make_shared<MailInput>(std::move(input), std::move(mail));
  fs.readInputAs(name.given, [read] { return read->open(); });
  settings.partEnds = read->partEnds();
  settings.mailLine = readAsMailLine(read->counts());
  reopenInput(files, settings);
  return read;
}

std::optional<Mode> findInMailText(Console& console, TextFiles& files, RunSettings& settings) {
  const auto n =
      static_cast<std::size_t>(std::min<int64_t>(files.fileLength(1), kClassifyBlockSize));
  files.setPosition(1, 1);
  const std::string block = files.readUpTo(1, n);
  int64_t position = 0;
  Mode mode = classifyBlock(block, position);
  if (mode != Mode::ExtractScript && mode != Mode::FilterMessage) {
    const CaptureSearch search = searchWholeInput(console, files);
    if (search.found != CaptureFound::Script && search.found != CaptureFound::Message) {
      return std::nullopt;
    }
    mode = search.found == CaptureFound::Script ? Mode::ExtractScript : Mode::FilterMessage;
    position = search.position;
  }
  files.setPosition(1, 1);
  settings.markerPosition = position;
  return mode;
}

void endMailInput(TextFiles& files) noexcept { files.fileSystem().readInputAs("", nullptr); }

void readInputAsItIs(TextFiles& files, RunSettings& settings) {
  files.fileSystem().readInputAs(inputFileName(settings).given, nullptr);
  settings.partEnds.clear();
  settings.mailLine.clear();
  reopenInput(files, settings);
}

}  // namespace tavrin
