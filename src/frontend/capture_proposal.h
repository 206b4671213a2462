// For an input whose first 4096 bytes hold no marker: the search of the whole input, and
// the question whether a capture found deeper in it is to be read. A find is only a
// proposal, since a text about the program or an archive of pages can hold a marker too.
#pragma once

#include <optional>

#include "common/run_settings.h"
#include "console/console.h"
#include "frontend/input_list.h"
#include "mail/mail_view.h"
#include "textio/file_name.h"
#include "textio/file_system.h"

namespace tavrin {

struct DeepCapture {
  std::optional<Mode> mode;  // ExtractScript or FilterMessage, markerPosition set: read it
  bool refused = false;      // the rest of a script without its page 1: shown, nothing done
};

// Searches the input open on channel 1 and asks "This file holds a binary script from byte
// N. Extract it (Y/N) [Y]? " (or a split message, "Filter it"). Y (the default, and what
// settings.answers.yes answers) gives the mode; N gives nothing, and the run goes on as for
// a file without a marker. Later pages of a script without its page 1 (a start line and
// a data line as the encoder writes it after it) are a question too, "This file holds part
// of a binary script without its page 1. Show what is missing (Y/N) [Y]? ": Y shows "Error
// reading script." and "Missing: page 1." and the run is refused; N goes on as for a file
// without a marker. The caller skips all of this when settings.answers.script says how to
// write the file.
// For mail (read as the text of its parts), the question names the message instead:
// "This mailbox holds a binary script in message 3. Extract it (Y/N) [Y]? ".
// For several inputs read as one (settings.partEnds their parts' ends), the question names
// the input the find lies in, and the byte or the message is counted in that input: "The
// file notes.txt holds a binary script from byte 812. ...", "The mailbox msg3.eml holds a
// binary script in message 1. ...", "The file PG2.BAS holds part of a binary script
// without its page 1. ...".
DeepCapture proposeDeepCapture(Console& console, FileSystem& fs, RunSettings& settings,
                               const MailInput* mail = nullptr, const InputList* several = nullptr);

}  // namespace tavrin
