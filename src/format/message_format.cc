/*
 * Builds the numbered lines and names of message pages, and recognises a line that reads as a
 * broken piece.
 */
#include "format/message_format.h"

#include "common/utf8.h"
#include "textio/number_forms.h"

namespace tavrin {

bool endsLikeAPiece(std::string_view trimmed) {
  // The length test comes first and keeps the index of the last character but one in range.
  return trimmed.size() > 2 && trimmed.back() == '_' && trimmed[trimmed.size() - 2] != ' ';
}

std::string pageMarkerLine(int64_t pageNumber) {
  std::string line(kPageMarker);
  // The number form brings its own leading blank, since kPageMarker ends without one.
  line += stringForm(pageNumber);
  line += '.';
  return line;
}

std::string continuationLine(int64_t nextPageNumber) {
  return std::string(kContinuationMarker) + printForm(nextPageNumber);
}

std::string pageName(std::string_view prefix, int64_t pageNumber, bool utf8Names) {
  return std::string(firstCharacters(prefix, kPagePrefixLength, utf8Names)) +
         bareDigits(pageNumber);
}

std::string pageFileName(std::string_view prefix, int64_t pageNumber, bool utf8Names) {
  return pageName(prefix, pageNumber, utf8Names) + std::string(kPageFileExtension);
}

}  // namespace tavrin
