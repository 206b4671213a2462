#include "mail/flowed_text.h"

#include "format/message_format.h"

namespace tavrin {

namespace {

constexpr std::string_view kSignatureSeparator = "-- ";
// A line joined this long is let go as it stands, so that memory stays bounded.
constexpr std::size_t kMaxJoinedLine = 1 << 20;

}  // namespace

void FlowedText::flush(std::string& out) {
  if (!pending_) return;
  out += joined_;
  out += pendingEnd_;
  joined_.clear();
  pending_ = false;
}

void FlowedText::take(std::string_view line, std::string_view end, std::string& out) {
  std::size_t depth = 0;
  while (depth < line.size() && line[depth] == '>') ++depth;
  std::string_view content = line.substr(depth);
  // Unquoted lines lose their stuffing; a quoted line keeps the blank after its marks.
  if (depth == 0 && content.starts_with(' ')) content.remove_prefix(1);
  const bool fixedOnItsOwn =
      content == kSignatureSeparator || (depth == 0 && (content.starts_with(kContinuationMarker) ||
                                                        content.starts_with(kPageMarker)));
  if (pending_ && (depth != depth_ || fixedOnItsOwn)) flush(out);
  if (pending_) {
    if (delSp_ && !joined_.empty()) joined_.pop_back();
    if (depth > 0 && content.starts_with(' ')) content.remove_prefix(1);
    joined_ += content;
  } else {
    joined_.assign(line.substr(0, depth));
    joined_ += content;
    depth_ = depth;
  }
  const bool soft = !fixedOnItsOwn && content.ends_with(' ') && joined_.size() < kMaxJoinedLine;
  pending_ = true;
  pendingEnd_.assign(end);
  if (!soft) flush(out);
}

void FlowedText::finish(std::string& out) { flush(out); }

}  // namespace tavrin
