/*
 * Draws the opening screen through the console: a framed title block, then a plain list under a
 * heading. Every framed row is built in memory as one string and written whole. The frame fits
 * together only because the rules and the texts share one inner width.
 */
#include "frontend/banner.h"

#include <string>

namespace tavrin {

// framed() neither pads nor cuts, so a text of another length would push the right side out of
// line; these checks stop the build instead. Each row comes to 55 + 2 = 57 columns.
static_assert(kBannerTitle.size() == kBannerInnerWidth);
static_assert(kBannerCredit1.size() == kBannerInnerWidth);
static_assert(kBannerCredit2.size() == kBannerInnerWidth);

namespace {

// Code-page-437 line-drawing characters of the frame.
constexpr char kDoubleDownRight = '\xC9';   // 201
constexpr char kDoubleHorizontal = '\xCD';  // 205
constexpr char kDoubleDownLeft = '\xBB';    // 187
constexpr char kDoubleVertical = '\xBA';    // 186
constexpr char kTeeRight = '\xC7';          // 199: double vertical, single right
constexpr char kSingleHorizontal = '\xC4';  // 196
constexpr char kTeeLeft = '\xB6';           // 182: double vertical, single left
constexpr char kDoubleUpRight = '\xC8';     // 200
constexpr char kDoubleUpLeft = '\xBC';      // 188

constexpr int kFrameColor = 15;
constexpr int kCanColor = 12;
constexpr int kFeatureColor = 13;
constexpr int kBackground = 0;

constexpr std::string_view kCanLine = "Tavrin! 6.1 can:";
// These lines stand outside the frame, so their lengths are free. Another entry moves the cursor's
// final row down by one, which the banner test checks.
constexpr std::string_view kFeatures[] = {
    "  o  Encode binary files as text",
    "  o  Split messages and wrap lines",
    "  o  Extract binary scripts",
    "  o  Filter split messages to original state",
};

std::string rule(char left, char fill, char right) {
  std::string line(1, left);
  line.append(kBannerInnerWidth, fill);
  line += right;
  return line;
}

std::string framed(std::string_view text) {
  std::string line(1, kDoubleVertical);
  line += text;
  line += kDoubleVertical;
  return line;
}

}  // namespace

void showBanner(Console& console) {
  // The colours must be set before the clearing, which fills the screen with the current
  // background.
  console.setColor(kFrameColor, kBackground);
  console.clearScreen();
  console.writeLine(rule(kDoubleDownRight, kDoubleHorizontal, kDoubleDownLeft));
  console.writeLine(framed(kBannerTitle));
  console.writeLine(rule(kTeeRight, kSingleHorizontal, kTeeLeft));
  console.writeLine(framed(kBannerCredit1));
  console.writeLine(framed(kBannerCredit2));
  console.writeLine(rule(kDoubleUpRight, kDoubleHorizontal, kDoubleUpLeft));
  console.writeLine();
  // Only the foreground changes from here on; the black background set at the top stays in force.
  console.setColor(kCanColor);
  console.writeLine(kCanLine);
  console.setColor(kFeatureColor);
  for (std::string_view feature : kFeatures) console.writeLine(feature);
  console.writeLine();
}

}  // namespace tavrin
