#include "extract/script_extractor.h"

#include <exception>
#include <string_view>
#include <utility>

#include "capture/page_lines.h"
#include "common/tavrin_error.h"
#include "common/text.h"
#include "console/field_editor.h"
#include "extract/script_lines.h"
#include "textio/error_report.h"
#include "textio/file_errors.h"
#include "textio/line_reader.h"
#include "textio/rebuilt_file.h"

namespace tavrin {

namespace {

constexpr int kTextColor = 7;
constexpr int kBarLength = 50;
constexpr char kEmptyBarChar = '\xB2';  // code-page-437 178
constexpr char kFullBarChar = '\xB1';   // code-page-437 177
// Decoded bytes go to the rebuilt file in chunks of this size.
constexpr std::size_t kOutputChunk = 4096;

// The next line of the script. A line longer than a line may be is never a line of the
// script (a data line is 65 characters): it is read to its end and comes back empty, to
// be passed over as any other line that is no part of it.
std::string readScriptLine(PageLines& pages) {
  std::string line;
  if (pages.next(line) == LineRead::None) throw pages.reader().pastEnd();
  return line;
}

// Collects the data lines up to the first trailer line and returns that line. A page's
// continuation line starts skipping and the next page's start line ends it; while skipping,
// every other line is ignored, and any other apostrophe line is ignored always.
std::string collectDataLines(ScriptExtractor& x, Console& console, PageLines& pages) {
  std::string line;
  for (;;) {
    console.throwIfEnding();
    if (pages.next(line) == LineRead::None) break;
    switch (scriptLineKind(line)) {
      case ScriptLineKind::Data:
        if (!x.skipping) appendDataLine(x.symbols, line);
        break;
      case ScriptLineKind::Continued:
        x.skipping = true;
        break;
      case ScriptLineKind::Started:
        x.skipping = false;
        break;
      case ScriptLineKind::Remark:
        break;
      case ScriptLineKind::Other:
        if (!x.skipping && isTrailerStart(line)) return line;
        break;
    }
  }
  throw TavrinError(kNotAScript, "while looking for the trailer");
}

// The checksum line is the third line after the first trailer line that neither begins
// with an apostrophe nor is read while skipping, so a page break may fall in between.
// Reading past the end fails as any line read does.
std::string findChecksumLine(ScriptExtractor& x, Console& console, PageLines& pages) {
  int counted = 0;
  for (;;) {
    console.throwIfEnding();
    std::string line = readScriptLine(pages);
    const ScriptLineKind kind = scriptLineKind(line);
    if (kind == ScriptLineKind::Continued) {
      x.skipping = true;
    } else if (kind == ScriptLineKind::Started) {
      x.skipping = false;
    } else if (kind != ScriptLineKind::Remark && !x.skipping && ++counted == 3) {
      return line;
    }
  }
}

// Decodes every byte into the rebuilt file, redrawing the bar on the current row each time a
// byte starts on a fresh symbol. Bytes decoded before a failure are written all the same.
void decodeBytes(ScriptExtractor& x, Console& console, RebuiltFile& rebuilt) {
  float factor = barFactor(x.byteCount);
  const std::string fullBar(kBarLength, kFullBarChar);
  x.decoder = SymbolDecoder{};
  x.decoder.symbols = x.symbols;
  std::string pending;
  auto writePending = [&] {
    std::string chunk;
    chunk.swap(pending);
    if (!chunk.empty()) rebuilt.writeBytes(chunk);
  };
  try {
    for (int a = 1; a <= x.byteCount; ++a) {
      bool freshSymbol = false;
      pending += static_cast<char>(decodeByte(x.decoder, freshSymbol));
      if (freshSymbol) {
        console.locate(std::nullopt, 1);
        const auto width = static_cast<std::size_t>(barWidth(static_cast<int16_t>(a), factor));
        console.write(width <= fullBar.size() ? std::string_view(fullBar).substr(0, width)
                                              : std::string(width, kFullBarChar));
      }
      if (pending.size() == kOutputChunk) {
        console.throwIfEnding();
        writePending();
      }
    }
  } catch (...) {
    writePending();
    throw;
  }
  writePending();
}

// Asks whether the rebuilt file may replace `existing` (the spelling found in the
// directory), unless the command line answered; only Y does.
bool replaceAnswered(Console& console, const std::string& existing, const CommandAnswers& answers) {
  const std::string prompt = existing + kReplacePromptSuffix;
  const bool yes =
      askYesNo(console, prompt, answers.replace ? std::optional<bool>(true) : std::nullopt,
               answers.yes, false);
  console.setColor(kTextColor);
  return yes;
}

// Moves the rebuilt file onto its name. A name that something took while the file was
// written is answered as if it had been there from the start: the replace question, and
// false when it may not be replaced.
bool committed(Console& console, const ScriptExtractor& x, RebuiltFile& rebuilt,
               const CommandAnswers& answers) {
  try {
    rebuilt.commit();
    return true;
  } catch (const FileError& e) {
    if (e.kind() != FileFailure::Exists) throw;
  }
  if (!replaceAnswered(console, x.outputName, answers)) return false;
  rebuilt.replaceAppeared();
  rebuilt.commit();
  return true;
}

// Everything after the "Examining" line; failures propagate to extractScript.
int runExtraction(ScriptExtractor& x, Console& console, FileSystem& fs,
                  const RunSettings& settings) {
  LineReader in(fs, {settings.inputName, settings.inputSpelling}, kScriptReadBuffer);
  CutCapture cut =
      cutCapture(console, in, settings.markerPosition, CaptureFormat::Script, settings.partEnds);
  x.report = cut.report;
  x.cut = true;
  PageLines pages(in, std::move(cut.ranges), std::move(cut.rebuilt), cut.rebuiltLineEnd);
  readScriptLine(pages);  // the rest of the first header line
  x.outputName = outputNameFromHeader(pages.nextLine());
  RebuiltFile rebuilt(fs, x.outputName, &in.identity());
  // From here on the name is the one the file ends under, as the screen shows it.
  x.outputName = rebuilt.name();
  console.writeLine(console.shownText("Loading " + settings.inputName + "..."));
  readScriptLine(pages);  // the third header line

  std::string trailer = collectDataLines(x, console, pages);
  x.byteCount = statedByteCount(trailer);
  x.symbolCount = statedSymbolCount(trailer);
  if (x.symbolCount != static_cast<double>(x.symbols.size())) {
    throw TavrinError(kNotAScript, "while counting the symbols of " + settings.inputName);
  }
  x.storedChecksum = statedChecksum(findChecksumLine(x, console, pages));
  if (rebuilt.replacesExisting() && !replaceAnswered(console, x.outputName, settings.answers)) {
    x.failure = x.outputName + kNotReplacedSuffix;
    console.writeResult(x.failure);
    return kErrorExitStatus;
  }

  console.writeLine(console.shownText("Decoding " + settings.inputName + "..."));
  console.write(std::string(kBarLength, kEmptyBarChar));
  console.setCursorVisible(false);
  rebuilt.begin();
  decodeBytes(x, console, rebuilt);
  console.writeLine();
  console.writeLine();

  bool intact = rebuilt.length() == x.byteCount && x.storedChecksum == x.decoder.checksum;
  // Settled before the verdict, so that a file that cannot be written out whole is never
  // reported as extracted. A damaged one never takes the place of a file that was there.
  if (intact && !committed(console, x, rebuilt, settings.answers)) {
    x.failure = x.outputName + kNotReplacedSuffix;
    console.writeResult(x.failure);
    return kErrorExitStatus;
  }
  if (!intact) {
    x.failure = kBadChecksum;
    console.writeResult(x.failure);
    return kErrorExitStatus;
  }
  console.writeResult(x.outputName + kExtractedSuffix);
  return 0;
}

}  // namespace

int extractScript(Console& console, FileSystem& fs, const RunSettings& settings,
                  ReadOutcome* outcome) {
  console.setColor(kTextColor);
  console.writeLine();
  console.writeLine(console.shownText("Examining " + settings.inputName + "..."));
  ScriptExtractor x;
  int status = kErrorExitStatus;
  try {
    status = runExtraction(x, console, fs, settings);
  } catch (const FileError& e) {
    // A failure of the file system keeps its kind, action and name, and goes to the error
    // report as in the other modes; a name that no file can have is the script's fault.
    if (e.kind() != FileFailure::BadName) throw;
    x.failure = kErrorReadingScript;
    console.writeResult(x.failure);
  } catch (const std::exception&) {
    // Every other failure of this mode, TavrinError or not, is what is wrong with the
    // script, and ends it in these words.
    x.failure = kErrorReadingScript;
    console.writeResult(x.failure);
  } catch (...) {
    // Anything else (an ending signal) goes on up; the rebuilt file has been abandoned on
    // the way, so a file that was there stays as it was.
    throw;
  }
  // What reading the mail did and what the page numbers told, after the result line
  // whatever it was.
  if (!settings.mailLine.empty()) console.writeResult(settings.mailLine);
  for (const std::string& line : reportLines(x.report, settings.nameOfInput)) {
    console.writeResult(line);
  }
  if (outcome != nullptr) *outcome = {x.cut, x.report, x.failure};
  return status;
}

}  // namespace tavrin
