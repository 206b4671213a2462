/*
 * Builds a page's marker line, continuation line and file name from its number.
 */
#include "split/message_format.h"

#include "textio/number_forms.h"

namespace tavrin {

std::string pageMarkerLine(int64_t pageNumber) {
  std::string line(kPageMarker);
  line += stringForm(pageNumber);
  line += '.';
  return line;
}

std::string continuationLine(int64_t nextPageNumber) {
  // The number's print form leaves a blank at the line's end: "page 2 ".
  return std::string(kContinuationMarker) + printForm(nextPageNumber);
}

std::string pageName(std::string_view prefix, int64_t pageNumber) {
  // Counts bytes, and keeps a shorter prefix whole: REPORTS with 10 gives REPORT10.
  return std::string(prefix.substr(0, kPagePrefixLength)) + bareDigits(pageNumber);
}

std::string pageFileName(std::string_view prefix, int64_t pageNumber) {
  return pageName(prefix, pageNumber) + std::string(kPageFileExtension);
}

}  // namespace tavrin
