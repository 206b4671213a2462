/*
 * Turns the result of a search through the whole input into a question for the user, and the
 * answer into a mode for the run. The search result picks one of two paths: later pages without
 * their page 1 can only end in a refusal or in going on, while a script or a split message can set
 * the mode. The settings' marker position changes only after a yes, so after a no the run goes on
 * with its settings untouched.
 */
#include "frontend/capture_proposal.h"

#include <string>
#include <string_view>

#include "capture/capture_search.h"
#include "capture/page_cutter.h"
#include "console/field_editor.h"
#include "extract/script_extractor.h"
#include "textio/line_reader.h"

namespace tavrin {

namespace {

constexpr int kMessageColor = 7;

constexpr std::string_view kProposalStart = "This file holds a ";
constexpr std::string_view kMailProposalStart = "This mailbox holds a ";
constexpr std::string_view kNamedFile = "The file ";
constexpr std::string_view kNamedMailbox = "The mailbox ";
constexpr std::string_view kNamedHolds = " holds a ";
// Must stay the exact beginning of the question about a missing page 1, because its length decides
// how much of that question is replaced by a file's name.
constexpr std::string_view kThisFile = "This file";
constexpr std::string_view kInMessage = " in message ";
constexpr std::string_view kScriptKind = "binary script";
constexpr std::string_view kMessageKind = "split message";
constexpr std::string_view kScriptProposal = "binary script from byte ";
constexpr std::string_view kScriptQuestion = ". Extract it (Y/N) [Y]? ";
constexpr std::string_view kMessageProposal = "split message from byte ";
constexpr std::string_view kMessageQuestion = ". Filter it (Y/N) [Y]? ";
constexpr std::string_view kPage1Missing = "Missing: page 1.";
constexpr std::string_view kWithoutPage1Question =
    "This file holds part of a binary script without its page 1. Show what is missing (Y/N) "
    "[Y]? ";

// The start of the question up to its kind: "This file holds a ", or for several inputs
// "The file NAME holds a " ("The mailbox NAME holds a " for mail).
std::string questionStart(bool mail, const InputList* several, std::size_t input) {
  // An index past the list falls back to the unnamed wording instead of asking for a name that
  // does not exist.
  if (several == nullptr || input >= several->size()) {
    return std::string(mail ? kMailProposalStart : kProposalStart);
  }
  return std::string(mail ? kNamedMailbox : kNamedFile) + std::string(several->baseName(input)) +
         std::string(kNamedHolds);
}

}  // namespace

DeepCapture proposeDeepCapture(Console& console, FileSystem& fs, RunSettings& settings,
                               const MailInput* mail, const InputList* several) {
  LineReader in(fs, {settings.inputName, settings.inputSpelling});
  const CaptureSearch search = searchWholeInput(console, in);
  // An empty result has no mode and is not refused, which tells the caller to go on as for a file
  // without a marker.
  if (search.found == CaptureFound::Nothing) return {};
  const std::size_t input = several ? several->inputAt(search.position, settings.partEnds) : 0;
  if (search.found == CaptureFound::ScriptWithoutPage1) {
    // A find, like the others beyond the first bytes: a note can look like a page too.
    std::string question(kWithoutPage1Question);
    if (several != nullptr && input < several->size()) {
      // Only the 9 characters of "This file" are exchanged, for example for "The file PG2.BAS";
      // the rest of the question, from the blank before "holds", stays.
      question.replace(0, kThisFile.size(),
                       std::string(kNamedFile) + std::string(several->baseName(input)));
    }
    if (!askYesNo(console, question, std::nullopt, settings.answers.yes, true)) {
      return {};
    }
    console.setColor(kMessageColor);
    console.writeResult(kErrorReadingScript);
    console.writeResult(kPage1Missing);
    // No mode goes with the refusal, so the caller has to look at both fields to tell this from a
    // no.
    return {std::nullopt, true};
  }

  // The other two outcomes have returned by now, so whatever is not a script is treated as a split
  // message.
  const bool script = search.found == CaptureFound::Script;
  // In several inputs, the message and the byte are those of the input the find lies in.
  const int64_t message = mail      ? mail->messageAt(search.position)
                          : several ? several->messageAt(search.position, settings.partEnds)
                                    : 0;
  // The mailbox wording hangs on a message number above 0, not on the mail pointer. With 0 the
  // question speaks of a file and gives a byte position.
  std::string prompt = questionStart(message > 0, several, input);
  if (message > 0) {
    prompt += script ? kScriptKind : kMessageKind;
    prompt += kInMessage;
    prompt += std::to_string(message);
  } else {
    prompt += script ? kScriptProposal : kMessageProposal;
    prompt += std::to_string(several ? several->byteInInput(search.position, settings.partEnds)
                                     : search.position);
  }
  prompt += script ? kScriptQuestion : kMessageQuestion;
  const bool yes = askYesNo(console, prompt, std::nullopt, settings.answers.yes, true);
  if (!yes) return {};
  // For a find without its page 1, a fixed value takes the place of the position, so later code
  // must not read this setting as a byte offset unchecked.
  settings.markerPosition = search.withoutPage1 ? kNoScriptMarker : search.position;
  return {script ? Mode::ExtractScript : Mode::FilterMessage};
}

}  // namespace tavrin
