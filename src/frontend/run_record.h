// The result of a run as a script reads it: the mode, the input, the files written, the
// result and its failure, what the page numbers told, and the exit status; and the one
// JSON object that --json writes of it on standard output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/read_outcome.h"
#include "common/run_settings.h"
#include "mail/mail_reader.h"
#include "textio/file_system.h"

namespace tavrin {

struct RunRecord {
  std::optional<Mode> mode;         // nothing when the run ended before a mode
  std::vector<std::string> inputs;  // the input's name as given or typed
  std::vector<WrittenFile> files;   // the files written, as closed
  bool failed = false;  // a failure was reported: the error report or the reader's own words
  std::string error;    // that report's line
  std::optional<ReadOutcome> read;  // a capture's reading: what its pages told
  bool withoutPage1 = false;        // a script was found whose page 1 is missing
  std::optional<MailCounts> mail;   // the input read as mail: its messages and parts
  int status = 0;                   // the exit status
};

// The word for the run's result: "extracted", "filtered", "encoded", "wrapped" for a mode
// that ran to its end (a filtered text with pages missing too), "failed" after a reported
// failure, "refused" for a run that ended before any mode (no file named, a script too
// large, a capture without page 1 or not taken).
std::string resultWord(const RunRecord& record);

// The record as one JSON object on one line, its LF included. Names are written as JSON
// strings: UTF-8 as it is, other bytes as the characters U+0080 to U+00FF.
std::string jsonObject(const RunRecord& record);

}  // namespace tavrin
