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

}  // namespace

DeepCapture proposeDeepCapture(Console& console, FileSystem& fs, RunSettings& settings,
                               const MailInput* mail) {
  LineReader in(fs, {settings.inputName, settings.inputSpelling});
  const CaptureSearch search = searchWholeInput(console, in);
  if (search.found == CaptureFound::Nothing) return {};
  if (search.found == CaptureFound::ScriptWithoutPage1) {
    // A find, like the others beyond the first bytes: a note can look like a page too.
    if (!askYesNo(console, std::string(kWithoutPage1Question), std::nullopt, settings.answers.yes,
                  true)) {
      return {};
    }
    console.setColor(kMessageColor);
    console.writeResult(kErrorReadingScript);
    console.writeResult(kPage1Missing);
    return {std::nullopt, true};
  }

  const bool script = search.found == CaptureFound::Script;
  std::string prompt(mail ? kMailProposalStart : kProposalStart);
  if (mail) {
    prompt += script ? kScriptKind : kMessageKind;
    prompt += kInMessage;
    prompt += std::to_string(mail->messageAt(search.position));
  } else {
    prompt += script ? kScriptProposal : kMessageProposal;
    prompt += std::to_string(search.position);
  }
  prompt += script ? kScriptQuestion : kMessageQuestion;
  const bool yes = askYesNo(console, prompt, std::nullopt, settings.answers.yes, true);
  if (!yes) return {};
  settings.markerPosition = search.withoutPage1 ? kNoScriptMarker : search.position;
  return {script ? Mode::ExtractScript : Mode::FilterMessage};
}

}  // namespace tavrin
