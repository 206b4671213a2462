// Text sent as format=flowed, made fixed again: the blank that a sender put before a line
// that began with a blank or a "From " taken off, and lines that the sender broke at a
// soft break (a line ending in a blank) joined again.
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

class FlowedText {
 public:
  // delSp: the blank before each soft break was added by the sender and goes too.
  explicit FlowedText(bool delSp) : delSp_(delSp) {}

  // Takes the next line (without its line end) and its line end; appends to out every line
  // that is finished. A line is joined with the next only when both have the same quote
  // depth (the count of ">" that begin them). The signature separator "-- " and a page's
  // continuation line, whose last byte is a blank, are fixed lines; neither is ever joined
  // to the line before it. Quoted lines keep their ">" and the blank after them as written.
  void take(std::string_view line, std::string_view end, std::string& out);
  // The last line, when the text ended at a soft break.
  void finish(std::string& out);

 private:
  void flush(std::string& out);

  bool delSp_;
  bool pending_ = false;    // joined_ waits for the line after a soft break
  std::string joined_;      // the line being joined, its quote marks first
  std::string pendingEnd_;  // the line end of the last line joined
  std::size_t depth_ = 0;   // the quote depth of joined_
};

}  // namespace tavrin
