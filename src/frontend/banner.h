// The banner that opens every run: a double frame in code-page-437 line-drawing characters
// around the program's name and two lines on what it does, then the list of what it can do.
#pragma once

#include <string_view>

#include "console/console.h"

namespace tavrin {

// Width of the banner's frame: 55 columns of text between the two side characters.
inline constexpr int kBannerInnerWidth = 55;

inline constexpr std::string_view kBannerTitle =
    "   Tavrin! 6.1   THE Binary <-> BASIC Script Creator   ";
inline constexpr std::string_view kBannerCredit1 =
    "   Packs binary files into BASIC text pages and back,  ";
inline constexpr std::string_view kBannerCredit2 =
    "   and cuts long texts into message-sized pages.       ";

// Clears the screen in white on black and writes the banner. Leaves the foreground at 13.
void showBanner(Console& console);

}  // namespace tavrin
