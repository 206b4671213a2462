/*
 * Decides from a line's text alone whether it needs a protecting lead in front or a ":" at its
 * end. The front test passes over leads and one Ctrl-Z, drops most lines by their next byte and
 * compares the others with the forms, through a view of three parts that spares the caller joining
 * them. The end test looks back over the colons. The only state kept is the script marker's text,
 * built on first use.
 */
#include "format/line_marks.h"

#include <array>
#include <string>

#include "format/message_format.h"
#include "format/page_line.h"
#include "format/script_format.h"

namespace tavrin {
namespace {

constexpr char kCtrlZ = 0x1A;

// The three parts of a line read as one text, without joining them.
struct Parts {
  // Views only: the texts behind them must outlive this object. Empty parts are passed over by
  // at().
  std::array<std::string_view, 3> part;

  std::size_t size() const { return part[0].size() + part[1].size() + part[2].size(); }
  char at(std::size_t i) const {
    for (std::string_view p : part) {
      if (i < p.size()) return p[i];
      i -= p.size();
    }
    return '\0';
  }
  bool matches(std::size_t from, std::string_view form, bool anyCase) const {
    // Checked first, so that at() below never runs past the end and its '\0' is never compared.
    if (from + form.size() > size()) return false;
    for (std::size_t k = 0; k < form.size(); ++k) {
      char c = at(from + k);
      char f = form[k];
      if (anyCase) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (f >= 'a' && f <= 'z') f = static_cast<char>(f - 'a' + 'A');
      }
      if (c != f) return false;
    }
    return true;
  }
};

constexpr std::string_view kApostropheForms[] = {
    kPageMarker,      kContinuationMarker,    kClosingBannerMark,
    "'>> Start: pg.", "'>> Continued on pg.", kRecoveryLead};
constexpr std::string_view kMailHeaders[] = {"Return-Path:", "Received:", "Delivered-To:"};
constexpr std::string_view kFromLine = "From ";

bool protectedAt(const Parts& line, std::size_t at) {
  if (at >= line.size()) return false;
  switch (line.at(at)) {
    case '\'':
      for (std::string_view form : kApostropheForms) {
        if (line.matches(at, form, false)) return true;
      }
      return false;
    case '>':
      while (at < line.size() && line.at(at) == '>') ++at;
      return line.matches(at, kFromLine, false);
    case 'F':
      return line.matches(at, kFromLine, false);
    default:
      break;
  }
  static const std::string scriptMarkerText = scriptMarker();
  if (line.matches(at, scriptMarkerText, false)) return true;
  for (std::string_view header : kMailHeaders) {
    if (line.matches(at, header, true)) return true;
  }
  return false;
}

}  // namespace

bool beginsWithProtectedForm(std::string_view head, std::string_view body, std::string_view tail) {
  const Parts line{{head, body, tail}};
  const std::size_t size = line.size();
  std::size_t at = 0;
  while (at < size && line.at(at) == kProtectingLead) ++at;
  // Only one Ctrl-Z is passed over, and only after the leads; a lead behind it counts as text.
  if (at < size && line.at(at) == kCtrlZ) ++at;
  if (at >= size) return false;
  // Most lines begin with a byte that no form begins with.
  switch (line.at(at)) {
    // A new form needs its first byte here as well as in the tables. The mail headers are matched
    // in any case, hence both r and R, d and D; "From " is matched exactly, hence only F.
    case '\'':
    case '>':
    case 'F':
    case 'C':
    case 'R':
    case 'r':
    case 'D':
    case 'd':
      return protectedAt(line, at);
    default:
      return false;
  }
}

bool needsWholeLineColon(std::string_view trimmed) {
  return endsInWholeLineColon(trimmed) || endsLikeAPiece(trimmed);
}

bool endsInWholeLineColon(std::string_view line) {
  // Index of the last character before the closing colons: 5 in "total_:", where "_" stands, so
  // the answer is true. npos means an empty line or nothing but colons.
  const std::size_t colons = line.find_last_not_of(':');
  if (colons == std::string_view::npos || colons + 1 == line.size()) return false;
  return line[colons] == '_';
}

}  // namespace tavrin
