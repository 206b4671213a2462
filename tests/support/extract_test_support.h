// Test helpers for the extractor: the fixed lines of a binary script written out by hand,
// a one-page script built from them, and one extraction run on the virtual screen and
// scripted keys in the current (temporary) directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/run_settings.h"
#include "console/console.h"
#include "console/key_source.h"
#include "extract/script_extractor.h"
#include "support/temp_dir.h"
#include "textio/file_system.h"

namespace tavrin::testing {

inline const std::string kH1 = "CLS:?STRING$(50,178):DEFINT A-Z 'Created by Tavrin! 6.1";
inline const std::string kH3 = "T$=\"abcdefghijklmnopqrstuvwxyz\":T$=T$+UCASE$(T$)+\"0123456789#$";
inline const std::string kT2 = "FOR A=1 TO N:LOCATE 1:?STRING$(50/N*A,177):IF L=0 THEN GOSUB G:L=6";
inline const std::string kT3 =
    "W=T\\P(6-L):GOSUB G:W=W OR T*P(L):L=L-2:B$=CHR$(W AND K):PUT 1,,B$:NEXT";
inline const std::string kT5 =
    "G:I=I+1:T=INSTR(T$,MID$(C$,I,1))-1:C=(C+T)*2:C=C\\256+(C AND 255):RETURN";
inline const std::string kT6 = "SUB G(A$):SHARED C$:FOR Q=2 TO 9:DO:S=INSTR(A$,CHR$(Q+38))";
inline const std::string kT7 = "IF S THEN A$=LEFT$(A$,S-1)+STRING$(Q,97)+MID$(A$,S+1)";
inline const std::string kT8 = "LOOP WHILE S:NEXT:C$=C$+A$:END SUB";

inline std::string h2(std::string_view name) {
  return "FOR A=0 TO 6:P(A)=2^A:NEXT:OPEN \"B\",1,\"" + std::string(name);
}
inline std::string t1(std::string_view n, std::string_view k) {
  return "N=" + std::string(n) + ":K=255:IF LEN(C$)<>" + std::string(k) +
         " THEN ?\"Bad script!\":END";
}
inline std::string t4(std::string_view c) {
  return "?:IF C=" + std::string(c) + " THEN ?\"Ok\":END ELSE ?\"Bad checksum!\":END";
}

// Lines joined, each followed by CR LF.
inline std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

// The whole script as one page: header, the data lines as given, trailer.
inline std::vector<std::string> onePage(std::string_view name,
                                        const std::vector<std::string>& dataLines,
                                        std::string_view n, std::string_view k,
                                        std::string_view c) {
  std::vector<std::string> lines = {kH1, h2(name), kH3};
  lines.insert(lines.end(), dataLines.begin(), dataLines.end());
  for (const auto& line : {t1(n, k), kT2, kT3, t4(c), kT5, kT6, kT7, kT8}) lines.push_back(line);
  return lines;
}

// The script "DATA1.BAS" that carries "DATA.BIN", the four bytes 0, 0, 0, 255.
inline std::vector<std::string> data1Lines() {
  return onePage("DATA.BIN", {"G\"*$d\""}, "4", "6", "3");
}

struct Extraction {
  int status = -1;
  std::vector<std::string> rows;  // screen rows up to the last non-blank one
};

// Writes bytes as the file inputName and extracts it, reading from the first script line
// (or from byte 1 when there is none).
// typed holds the keys for the replace question; answers are those of the command line.
inline Extraction runExtract(const std::string& inputName, std::string_view bytes,
                             ScreenSink* sink = nullptr, std::string_view typed = {},
                             const CommandAnswers& answers = {}) {
  writeFile(inputName, bytes);
  RunSettings settings;
  settings.inputName = inputName;
  settings.answers = answers;
  std::size_t marker = bytes.find("CLS:?STRING$(50,178)");
  settings.markerPosition = marker == std::string_view::npos ? 1 : marker + 1;
  ScriptedKeys keys(typed);
  Console console(25, sink, &keys);
  Extraction result;
  {
    auto fs = makePosixFileSystem();
    result.status = extractScript(console, *fs, settings);
  }
  int last = console.screen().rows;
  while (last > 0 && console.screen().rowIsBlank(last)) --last;
  for (int row = 1; row <= last; ++row) result.rows.push_back(console.screen().rowText(row));
  return result;
}

}  // namespace tavrin::testing
