#include "extract/script_lines.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/shared_tables.h"
#include "common/tavrin_error.h"
#include "common/text.h"
#include "format/page_line.h"
#include "format/script_format.h"
#include "textio/numeric_reading.h"

namespace tavrin {

namespace {

constexpr std::string_view kNameMark = ",1,";
constexpr std::string_view kSymbolCountMark = "$)<>";
constexpr std::string_view kTrailerWord = "Bad";

// For every byte, the number of zero symbols it stands for as a zero-run code, 0 for a
// byte that is none.
constexpr std::array<uint8_t, 256> kZeroRunLength = [] {
  std::array<uint8_t, 256> lengths{};
  for (std::size_t k = 0; k < kZeroRunCodes.size(); ++k) {
    lengths[static_cast<unsigned char>(kZeroRunCodes[k])] = static_cast<uint8_t>(k + 2);
  }
  return lengths;
}();

std::size_t zeroRunLength(char c) { return kZeroRunLength[static_cast<unsigned char>(c)]; }

}  // namespace

ScriptLineKind scriptLineKind(std::string_view line) {
  if (line.empty()) return ScriptLineKind::Other;
  // Any line that begins with a capital "G" is read as data, not only the encoder's own.
  if (line.front() == kDataLineLead.front()) return ScriptLineKind::Data;
  // A page-break line with or without its number; a Ctrl-Z in front of it (a page file
  // saved with an end mark) is passed over.
  const PageLine kind = classifyPageLine(line);
  if (kind.kind == PageLineKind::ScriptContinued) return ScriptLineKind::Continued;
  if (kind.kind == PageLineKind::ScriptStart) return ScriptLineKind::Started;
  if (line.front() != '\'') return ScriptLineKind::Other;
  return ScriptLineKind::Remark;
}

std::string outputNameFromHeader(std::string_view header) {
  std::size_t mark = findText(header, kNameMark);
  if (mark == 0) throw TavrinError(kNotAScript, "while looking for the file name");
  // The name starts after ",1," and the quote that opens it, and runs to the line end.
  std::string_view name = takeChars(header, mark + kNameMark.size() + 1);
  std::size_t cut = name.find_last_of("\\:/");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  // Blanks that mail added at the end of the line are not part of the name.
  name = rightTrim(name);
  if (name.empty() || name == "." || name == "..") {
    throw TavrinError(kBadFileName, "while taking the file name");
  }
  // The encoder never writes a control character into a name (it writes "_" for one), so
  // one here came from elsewhere: it becomes "_" too, and no file name carries terminal
  // controls.
  std::string safe(name);
  for (char& c : safe) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '_';
  }
  // Nor does a stranger's message ever make a hidden file.
  unhideName(safe);
  return safe;
}

void appendDataLine(std::string& symbols, std::string_view line) {
  // Blanks that mail added after the closing quote are no part of the line: the encoder
  // never ends a data line in a blank.
  std::string_view content = rightTrim(takeChars(line, 3));
  if (!content.empty() && content.back() == kQuote) content.remove_suffix(1);

  std::size_t expanded = 0;
  for (char c : content) {
    const std::size_t run = zeroRunLength(c);
    expanded += run == 0 ? 1 : run;
  }
  checkTextLength(expanded);
  // Runs expand into letters, so the blanks that the trim takes are those that end the
  // line as it stands.
  const std::size_t trailingBlanks = content.size() - rightTrim(content).size();
  const std::size_t kept = expanded - trailingBlanks;
  checkTextLength(symbols.size() + kept);

  const std::size_t start = symbols.size();
  symbols.resize(start + expanded);
  char* out = symbols.data() + start;
  for (char c : content) {
    const std::size_t run = zeroRunLength(c);
    if (run == 0) {
      *out++ = c;
    } else {
      out = std::fill_n(out, run, 'a');
    }
  }
  symbols.resize(start + kept);
}

bool isTrailerStart(std::string_view line) {
  return line.size() >= 2 && line[1] == '=' && findText(line, kTrailerWord) != 0;
}

int16_t statedByteCount(std::string_view trailer) {
  return toInteger(numericReading(takeChars(trailer, 3)));
}

double statedSymbolCount(std::string_view trailer) {
  std::size_t mark = findText(trailer, kSymbolCountMark);
  if (mark == 0) throw TavrinError(kNotAScript, "while looking for the symbol count");
  return numericReading(takeChars(trailer, mark + kSymbolCountMark.size()));
}

int16_t statedChecksum(std::string_view checksumLine) {
  return toInteger(numericReading(takeChars(checksumLine, 8)));
}

}  // namespace tavrin
