// The message wrapper: reads the input text file line by line and writes it as the
// numbered page files of a split message, showing the page being written with a spinner
// and the share of the input read. Memory stays flat whatever the input's size.
#pragma once

#include "common/run_settings.h"
#include "console/console.h"
#include "textio/file_system.h"

namespace tavrin {

// Runs the whole mode from settings (inputName, prefix, tabWidth, pageLength,
// reservedLines) and ends with "Complete!" on the console; every file is closed on
// return. Any file failure propagates as a TavrinError, leaving pages already written.
void splitMessage(Console& console, FileSystem& fs, const RunSettings& settings);

}  // namespace tavrin
