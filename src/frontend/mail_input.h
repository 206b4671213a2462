// An input that is mail read as the text of its parts: the readers of captures, and the
// search for a capture beyond the first bytes, read the bodies decoded, headers left out;
// the first-bytes classification, encoding and wrapping read the file's own bytes.
#pragma once

#include <memory>
#include <optional>

#include "common/run_settings.h"
#include "console/console.h"
#include "frontend/input_list.h"
#include "mail/mail_view.h"
#include "textio/file_system.h"

namespace tavrin {

// When the input is mail: reads it, has every later opening of the input read the text of
// its parts (the file's stand-in; an input read in order only, whose copy stood in for it,
// is read from that copy), and sets settings.partEnds and settings.mailLine. Null, and
// nothing changed, for an input that is no mail. The views read their part ends from
// settings, which must outlive them (readInputAsItIs lets them go).
std::shared_ptr<MailInput> readInputAsMail(FileSystem& fs, RunSettings& settings);

// For mail whose first bytes showed a marker: the capture in the text of its parts, by its
// first 4096 bytes or else by the search of the whole text; settings.markerPosition is set
// to its place there. Nothing when the text holds none.
std::optional<Mode> findInMailText(Console& console, FileSystem& fs, RunSettings& settings);

// The input is read as its own bytes again (the copy of an input read in order only stands
// in for it again), and settings forget the mail. Nothing for no mail.
void readInputAsItIs(FileSystem& fs, RunSettings& settings, MailInput* mail) noexcept;

// Several inputs joined into one capture that stands in for settings.inputSpelling, one
// opened at a time, each read as mail where it is mail (the text of its parts, headers left
// out) and as its own bytes elsewhere, the end of each input and of each part a page end:
// sets settings.partEnds and settings.mailLine (counted over all inputs) and list's
// inputEnds, partMessages and mail. Gives the length of the joined text.
int64_t joinSeveral(FileSystem& fs, InputList& list, RunSettings& settings);

}  // namespace tavrin
