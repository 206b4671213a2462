#include "extract/script_extractor.h"

#include <exception>
#include <string_view>
#include <utility>

#include "capture/page_lines.h"
#include "common/tavrin_error.h"
#include "extract/script_lines.h"
#include "textio/error_report.h"

namespace tavrin {

namespace {

constexpr int kTextColor = 7;
constexpr int kBarLength = 50;
constexpr char kEmptyBarChar = '\xB2';  // code-page-437 178
constexpr char kFullBarChar = '\xB1';   // code-page-437 177
// Decoded bytes go to the rebuilt file in chunks of this size.
constexpr std::size_t kOutputChunk = 4096;

// Collects the data lines up to the first trailer line and returns that line. Page-break
// lines switch skipping on and off; while skipping, every other line is ignored.
std::string collectDataLines(ScriptExtractor& x, Console& console, PageLines& pages) {
  while (!pages.atEnd()) {
    console.throwIfEnding();
    std::string line = pages.readLine();
    switch (scriptLineKind(line)) {
      case ScriptLineKind::Data:
        if (!x.skipping) appendDataLine(x.symbols, line);
        break;
      case ScriptLineKind::PageBreak:
        x.skipping = !x.skipping;
        break;
      case ScriptLineKind::Other:
        if (!x.skipping && isTrailerStart(line)) return line;
        break;
    }
  }
  throw TavrinError(kNotAScript, "while looking for the trailer");
}

// The checksum line is the third line after the first trailer line that is neither a
// page-break line nor read while skipping, so a page break may fall in between. Reading
// past the end fails as any line read does.
std::string findChecksumLine(ScriptExtractor& x, Console& console, PageLines& pages) {
  int counted = 0;
  for (;;) {
    console.throwIfEnding();
    std::string line = pages.readLine();
    if (scriptLineKind(line) == ScriptLineKind::PageBreak) {
      x.skipping = !x.skipping;
    } else if (!x.skipping && ++counted == 3) {
      return line;
    }
  }
}

// Decodes every byte into channel 2, redrawing the bar on the current row each time a
// byte starts on a fresh symbol. Bytes decoded before a failure are written all the same.
void decodeBytes(ScriptExtractor& x, Console& console, TextFiles& files) {
  float factor = barFactor(x.byteCount);
  const std::string fullBar(kBarLength, kFullBarChar);
  x.decoder = SymbolDecoder{};
  x.decoder.symbols = x.symbols;
  std::string pending;
  auto writePending = [&] {
    std::string chunk;
    chunk.swap(pending);
    if (!chunk.empty()) files.writeBytes(2, chunk);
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

// Everything after the "Examining" line; failures propagate to extractScript.
int runExtraction(ScriptExtractor& x, Console& console, TextFiles& files,
                  const RunSettings& settings) {
  files.closeAll();
  files.openFile(settings.inputName, OpenMode::Input, 1, kScriptReadBuffer);
  CutCapture cut = cutCapture(console, files, 1, settings.markerPosition, CaptureFormat::Script);
  x.report = cut.report;
  PageLines pages(files, 1, std::move(cut.ranges));
  pages.readLine();  // the rest of the first header line
  x.outputName = outputNameFromHeader(pages.readLine());
  if (files.sameFileAsOpen(x.outputName, 1)) {
    throw TavrinError(kFileAlreadyOpen, "while opening " + x.outputName);
  }
  files.openFile(x.outputName, OpenMode::BinaryEmptied, 2);
  console.writeLine(console.shownText("Loading " + settings.inputName + "..."));
  pages.readLine();  // the third header line

  std::string trailer = collectDataLines(x, console, pages);
  x.byteCount = statedByteCount(trailer);
  x.symbolCount = statedSymbolCount(trailer);
  if (x.symbolCount != static_cast<double>(x.symbols.size())) {
    throw TavrinError(kNotAScript, "while counting the symbols of " + settings.inputName);
  }
  x.storedChecksum = statedChecksum(findChecksumLine(x, console, pages));
  files.closeFile(1);

  console.writeLine(console.shownText("Decoding " + settings.inputName + "..."));
  console.write(std::string(kBarLength, kEmptyBarChar));
  console.setCursorVisible(false);
  decodeBytes(x, console, files);
  console.writeLine();
  console.writeLine();

  bool intact = files.fileLength(2) == x.byteCount && x.storedChecksum == x.decoder.checksum;
  // Closed before the verdict, so that a file that cannot be written out whole is never
  // reported as extracted.
  files.closeAll();
  if (!intact) {
    console.writeLine(kBadChecksum);
    return kErrorExitStatus;
  }
  console.writeLine(console.shownText(x.outputName + kExtractedSuffix));
  return 0;
}

}  // namespace

int extractScript(Console& console, TextFiles& files, const RunSettings& settings) {
  console.setColor(kTextColor);
  console.writeLine();
  console.writeLine(console.shownText("Examining " + settings.inputName + "..."));
  ScriptExtractor x;
  int status = kErrorExitStatus;
  try {
    status = runExtraction(x, console, files, settings);
  } catch (const std::exception&) {
    // Every failure of this mode, TavrinError or not, ends it in these words; the
    // error report is never shown here.
    console.writeLine(kErrorReadingScript);
    try {
      files.closeAll();
    } catch (const std::exception&) {
      // The failure has been reported already; what could be written stays.
    }
  }
  // What the page numbers told, after the result line whatever it was.
  for (const std::string& line : reportLines(x.report)) console.writeLine(line);
  return status;
}

}  // namespace tavrin
