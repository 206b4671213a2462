// An input that is mail read as the text of its parts: the readers of captures, and the
// search for a capture beyond the first bytes, read the bodies decoded, headers left out;
// the first-bytes classification, encoding and wrapping read the file's own bytes.
#pragma once

#include <memory>
#include <optional>

#include "common/run_settings.h"
#include "console/console.h"
#include "mail/mail_view.h"
#include "textio/text_files.h"

namespace tavrin {

// When the input (open on channel 1) is mail: reads it, has every later opening of the
// input read the text of its parts, reopens channel 1 so, and sets settings.partEnds and
// settings.mailLine. Null, and nothing changed, for an input that is no mail.
std::shared_ptr<MailInput> readInputAsMail(TextFiles& files, RunSettings& settings);

// For mail whose first bytes showed a marker: the capture in the text of its parts, by
// its first 4096 bytes or else by the search of the whole text; settings.markerPosition
// is set to its place there. Nothing when the text holds none.
std::optional<Mode> findInMailText(Console& console, TextFiles& files, RunSettings& settings);

// The input is read as its own bytes again (channel 1 reopened at its first byte), and
// settings forget the mail.
void readInputAsItIs(TextFiles& files, RunSettings& settings);

// The run is over: the mail and the input file it was read from are let go.
void endMailInput(TextFiles& files) noexcept;

}  // namespace tavrin
