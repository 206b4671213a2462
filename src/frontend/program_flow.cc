#include "frontend/program_flow.h"

#include <new>

#include "capture/capture_search.h"
#include "common/tavrin_error.h"
#include "common/text.h"
#include "encode/script_writer.h"
#include "extract/script_extractor.h"
#include "filter/message_filter.h"
#include "frontend/banner.h"
#include "frontend/capture_proposal.h"
#include "frontend/classification.h"
#include "frontend/command_line.h"
#include "frontend/input_list.h"
#include "frontend/input_selection.h"
#include "frontend/mail_input.h"
#include "frontend/settings_prompts.h"
#include "split/message_splitter.h"
#include "textio/error_report.h"

namespace tavrin {

namespace {

constexpr int kSeveralColor = 7;
constexpr std::string_view kSeveralWithoutCapture =
    "Several inputs hold no capture; name one file to encode or wrap.";
constexpr std::string_view kLeftOutLead = "Left out: ";
constexpr std::string_view kLeftOutMessage = ", a split message.";
constexpr std::string_view kLeftOutScript = ", a binary script.";

// Runs one mode to its end and returns the exit status; a reader's outcome goes to read.
int runMode(Console& console, FileSystem& fs, Mode mode, const RunSettings& settings,
            ReadOutcome* read) {
  switch (mode) {
    case Mode::EncodeBinary: {
      ScriptWriter writer(console, fs, settings);
      beginScript(writer);
      encodeInput(writer);
      writeTrailer(writer);
      showSummary(writer);
      break;
    }
    case Mode::ExtractScript:
      return extractScript(console, fs, settings, read);
    case Mode::FilterMessage:
      return filterMessage(console, fs, settings, read);
    case Mode::WrapMessage:
      splitMessage(console, fs, settings);
      break;
  }
  return kNormalExitStatus;
}

}  // namespace

void initSharedTables(Console& console) { console.setCursorVisible(false); }

ModeChoice chooseMode(Console& console, FileSystem& fs, const std::vector<std::string>& args,
                      RunSettings& settings) {
  return chooseMode(console, readCommandLine(fs, args, console.utf8Text()), fs, settings);
}

namespace {

// The words of the command line as several inputs: when, joined as one name, they name no
// file, and each names a file or a directory (one directory alone too).
std::optional<InputList> severalInputs(FileSystem& fs, const std::vector<std::string>& words) {
  if (words.empty()) return std::nullopt;
  for (const std::string& whole : {commandTailAsGiven(words), commandTail(words)}) {
    if (std::optional<EntryInfo> info = fs.targetOf(whole); info && info->type == EntryType::File) {
      return std::nullopt;
    }
  }
  std::optional<InputList> list = listInputs(fs, words);
  if (!list || (words.size() == 1 && list->directoryGiven.empty())) return std::nullopt;
  return list;
}

// The inputs that hold pages of the other format only, for lines after the report.
void noteLeftOut(const std::vector<uint8_t>& formats, Mode mode, ModeChoice& choice) {
  const bool script = mode == Mode::ExtractScript;
  const uint8_t own = script ? kScriptPages : kMessagePages;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (formats[i] == 0 || (formats[i] & own) != 0) continue;
    choice.leftOut.push_back(std::string(kLeftOutLead) + std::string(choice.several->baseName(i)) +
                             std::string(script ? kLeftOutMessage : kLeftOutScript));
  }
}

// Without a directory given, the run is named after the first input that holds a page of
// its format (the default output name comes from it).
void nameAfterFirstPage(const std::vector<uint8_t>& formats, Mode mode, const InputList& list,
                        RunSettings& settings) {
  if (!list.directoryGiven.empty()) return;
  const uint8_t own = mode == Mode::ExtractScript ? kScriptPages : kMessagePages;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if ((formats[i] & own) == 0) continue;
    // The name shown; the input is still looked up by settings.inputSpelling.
    settings.inputName = upperCase(list.path(i));
    deriveNames(settings);
    return;
  }
}

// The formats each input holds pages of, from those of its parts.
std::vector<uint8_t> formatsByInput(const std::vector<uint8_t>& parts, const InputList& list,
                                    const RunSettings& settings) {
  if (list.inputEnds.empty()) return parts;
  std::vector<uint8_t> inputs(list.size());
  for (std::size_t part = 0; part < parts.size(); ++part) {
    const std::size_t input = list.inputOfPart(part, settings.partEnds);
    if (input < inputs.size()) inputs[input] |= parts[part];
  }
  return inputs;
}

// The run on several inputs, read as one capture: the first bytes, then the whole of it
// searched, tell a capture; anything else is no input for encoding or wrapping.
ModeChoice chooseForSeveral(Console& console, FileSystem& fs, InputList list,
                            RunSettings& settings) {
  // The run's name: the directory given, else the first input.
  settings.inputSpelling = !list.directoryGiven.empty() ? list.directoryGiven
                           : list.size() > 0            ? list.path(0)
                                                        : std::string("-");
  settings.inputName = upperCase(settings.inputSpelling);
  // The end of each input ends a page, as the end of a part of mail does.
  const int64_t length = joinSeveral(fs, list, settings);
  console.writeLine();
  deriveNames(settings);
  ModeChoice choice;
  choice.several = std::move(list);
  if (length > 0 && !settings.answers.script) {
    // The format whose page begins first, in input order, is the run's.
    LineReader reader(fs, {settings.inputName, settings.inputSpelling});
    const PartFormats formats = formatsByPart(console, reader, settings.partEnds);
    const int64_t script = formats.firstScriptMarker, message = formats.firstMessageStart;
    if (message != 0 && (script == 0 || message < script)) {
      choice.mode = Mode::FilterMessage;
      settings.markerPosition = message;
    } else if (script != 0) {
      choice.mode = Mode::ExtractScript;
      settings.markerPosition = script;
    } else {
      const DeepCapture deep = proposeDeepCapture(console, fs, settings, nullptr, &*choice.several);
      choice.withoutPage1 = deep.refused;
      choice.mode = deep.mode;
      if (deep.refused) choice.status = kErrorExitStatus;
    }
    if (choice.mode) {
      const std::vector<uint8_t> byInput = formatsByInput(formats.parts, *choice.several, settings);
      noteLeftOut(byInput, *choice.mode, choice);
      nameAfterFirstPage(byInput, *choice.mode, *choice.several, settings);
    }
    if (choice.mode || choice.withoutPage1) return choice;
  }
  console.setColor(kSeveralColor);
  console.writeResult(kSeveralWithoutCapture);
  choice.status = kNothingDoneExitStatus;
  return choice;
}

}  // namespace

ModeChoice chooseMode(Console& console, const CommandLine& line, FileSystem& fs,
                      RunSettings& settings) {
  if (line.action != CommandAction::Run) return {std::nullopt, commandLineStatus(line.action)};
  settings.answers = line.answers;
  settings.utf8Names = console.utf8Text();
  std::string tail = commandTail(line.words);
  showBanner(console);
  if (std::optional<InputList> several = severalInputs(fs, line.words)) {
    return chooseForSeveral(console, fs, std::move(*several), settings);
  }
  const InputSelection input =
      selectInputFile(console, fs, tail, settings, commandTailAsGiven(line.words));
  if (input.length == 0) {
    return {std::nullopt, input.answersEnded ? kNothingDoneExitStatus : kNormalExitStatus};
  }
  console.writeLine();
  deriveNames(settings);
  // Told to encode or to wrap, the run writes the file as told even when its first bytes
  // hold a marker: it is then a text about captures, read as it is.
  const bool told = settings.answers.script.has_value();
  Mode found = classifyInput(fs, input.length, settings, !told);
  std::shared_ptr<MailInput> mail = told ? nullptr : readInputAsMail(fs, settings);
  if (found == Mode::ExtractScript || found == Mode::FilterMessage) {
    if (!mail) return {found};
    // The capture the first bytes showed, found again in the text of the parts; a marker
    // that stood only in a header leaves the input to be read as it is.
    if (std::optional<Mode> inText = findInMailText(console, fs, settings)) {
      return {inText, 0, false, mail};
    }
    readInputAsItIs(fs, settings, mail.get());
    return {found};
  }
  // Told how to write the file, the run does not look for a capture deeper in it.
  if (!told) {
    const DeepCapture deep = proposeDeepCapture(console, fs, settings, mail.get());
    if (deep.refused) {
      readInputAsItIs(fs, settings, mail.get());
      return {std::nullopt, kErrorExitStatus, true};
    }
    if (deep.mode) return {deep.mode, 0, false, mail};
  }
  // Encoding and wrapping take the file's own bytes.
  readInputAsItIs(fs, settings, mail.get());
  if (std::optional<Mode> mode = askRunSettings(console, found, input.length, settings)) {
    return {mode};
  }
  return {std::nullopt, kNothingDoneExitStatus};
}

namespace {

// The end step around the choice of mode and the mode itself: every file closed, and a
// failure anywhere shown with the error report.
template <class Choose>
int runChosen(Console& console, FileSystem& fs, bool screenIsTerminal, Choose choose,
              RunRecord* record = nullptr) {
  RunSettings settings;
  std::shared_ptr<MailInput> mail;  // the input read as mail, let go at the end of the run
  // Whatever stands in for the input (its copy, the text of its mail) goes with the run, on
  // every way out, an ending signal's too.
  struct StandInRelease {
    FileSystem& fs;
    const RunSettings& settings;
    ~StandInRelease() { fs.takeStandIn(settings.inputSpelling); }
  } release{fs, settings};
  RunRecord unused;
  RunRecord& r = record != nullptr ? *record : unused;
  std::optional<InputList> several;  // the inputs of a run on several
  if (record != nullptr) fs.noteWrittenFiles();
  const auto settle = [&](int status) {
    fs.dropStandIn();  // a copy of the input, in a temporary file: closed with the run
    if (!settings.inputSpelling.empty()) r.inputs = {settings.inputSpelling};
    if (several && record != nullptr) {
      r.inputs.clear();
      for (std::size_t i = 0; i < several->size(); ++i) r.inputs.push_back(several->path(i));
    }
    r.files = fs.writtenFiles();
    r.status = status;
    if (r.read && !r.read->failure.empty()) {
      r.failed = true;
      r.error = r.read->failure;
    }
    return status;
  };
  try {
    try {
      initSharedTables(console);
      ModeChoice choice = choose(settings);
      several = std::move(choice.several);
      if (several) {
        // The cutter names parts: each is named by the input it lies in.
        settings.nameOfInput = [&several, &settings](std::size_t part) {
          return std::string(several->baseName(several->inputOfPart(part, settings.partEnds)));
        };
      }
      int status = choice.status;
      mail = choice.mail;
      if (mail) r.mail = mail->counts();
      if (several && several->mail) r.mail = several->mail;
      r.withoutPage1 = choice.withoutPage1;
      if (choice.mode) {
        r.mode = choice.mode;
        ReadOutcome read;
        status = runMode(console, fs, *choice.mode, settings, &read);
        for (const std::string& line : choice.leftOut) console.writeResult(line);
        if (read.cut || !read.failure.empty()) r.read = read;
      }
      readInputAsItIs(fs, settings, mail.get());
      return settle(status);
    } catch (const std::bad_alloc&) {
      throw TavrinError(kOutOfStringSpace);
    }
  } catch (const TavrinError& error) {
    // With --yes the run never waits for a key, "Hit any key" included.
    showErrorReport(console, error, screenIsTerminal && !settings.answers.yes);
    readInputAsItIs(fs, settings, mail.get());
    settle(kErrorExitStatus);
    r.failed = true;
    r.error = error.reportLine();
    return kErrorExitStatus;
  }
}

}  // namespace

int runProgram(Console& console, FileSystem& fs, const std::vector<std::string>& args,
               bool screenIsTerminal) {
  return runChosen(console, fs, screenIsTerminal,
                   [&](RunSettings& settings) { return chooseMode(console, fs, args, settings); });
}

int runProgram(Console& console, FileSystem& fs, const CommandLine& line, bool screenIsTerminal,
               RunRecord* record) {
  return runChosen(
      console, fs, screenIsTerminal,
      [&](RunSettings& settings) { return chooseMode(console, line, fs, settings); }, record);
}

}  // namespace tavrin
