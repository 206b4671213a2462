// The settings of one run, filled by input selection and the settings prompts and
// read-only once a mode starts; and the four modes the program can run.
#pragma once

#include <cstdint>
#include <string>

namespace tavrin {

// Modes, numbered like the classes that classification gives.
enum class Mode {
  ExtractScript = 1,  // a binary script was found
  FilterMessage = 2,  // a split message was found
  EncodeBinary = 3,   // binary content: write a binary script
  WrapMessage = 4,    // text content: write a split message
};

struct RunSettings {
  std::string inputName;        // as typed or given, upper case (a to z only)
  std::string baseName;         // inputName without drive or directory
  std::string defaultPrefix;    // up to 6 characters of baseName before its first "."
  int64_t markerPosition = 0;   // 1-based byte position of the marker (extract, filter)
  std::string prefix;           // destination prefix, upper case
  int tabWidth = 4;             // WrapMessage only
  int pageLength = 85;
  int reservedLines = 5;
  int64_t inputLength = 0;      // EncodeBinary only
};

}  // namespace tavrin
