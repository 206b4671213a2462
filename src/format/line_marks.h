// The marks that the wrapper puts on text lines and the filter takes off again, so that a
// text comes back as it went: the protecting lead before a line that a reader or a mail
// system would take for something else, and the whole-line ":" after a line that would
// read as a piece of a broken line. Both sides test a line by the same rules here; the
// older trailing-blank mark stands with the piece marks in format/message_format.h.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavrin {

// The protecting lead: written before a line that begins with a protected form (after
// any leads it has already and one Ctrl-Z), and taken off such a line by the filter.
inline constexpr char kProtectingLead = '-';
inline constexpr std::string_view kProtectingLeadText = "-";

// True when the line head + body + tail, once the leads it begins with and then one
// Ctrl-Z are passed over, begins with a page line of either format ("'>>> Start of page",
// "'>>> Continued on page", the snip banner, "'>> Start: pg.", "'>> Continued on pg.",
// "'>> Recovery", the script marker) or with a line that mail systems change or take for
// a header ("From ", ">From " with any number of ">", and "Return-Path:", "Received:",
// "Delivered-To:" in any case).
bool beginsWithProtectedForm(std::string_view head, std::string_view body,
                             std::string_view tail = {});
inline bool beginsWithProtectedForm(std::string_view line) {
  return beginsWithProtectedForm({}, line);
}

// The whole-line mark: a right-trimmed text line that ends in "_" and one or more ":", or
// one of more than 2 characters that ends in "_" after a non-blank, gets one ":" more.
inline constexpr std::string_view kWholeLineColon = ":";
bool needsWholeLineColon(std::string_view trimmed);
// True for a joined line that ends in "_" and one or more ":": it is written whole, with
// one ":" less.
bool endsInWholeLineColon(std::string_view line);

// False when a right-trimmed line ends in no mark at all: its last character is neither the
// "_" of a piece (or of the older trailing-blank mark) nor the ":" of the whole-line mark.
inline bool mayEndInAMark(std::string_view line) {
  return !line.empty() && (line.back() == '_' || line.back() == ':');
}

}  // namespace tavrin
