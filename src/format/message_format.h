// The split message format: the lines the wrapper adds to every page (snip banner,
// creation line, page marker and continuation lines), the marks of broken lines and the
// page file names. The writer and the reader of split messages both take their texts
// from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

inline constexpr std::string_view kSnipBannerTop =
    "'______O_/__________________| SNIP |__________________\\_O______";
inline constexpr std::string_view kSnipBannerBottom =
    "'      O \\                  | HERE |                  / O";
// The first characters of the banner's first line, which mark the closing banner.
inline constexpr std::string_view kClosingBannerMark = kSnipBannerTop.substr(0, 12);
// Both banner lines with their line ends: the bytes that turn a continued ending into a
// late closing.
inline constexpr std::size_t kSnipBannerBytes =
    kSnipBannerTop.size() + kSnipBannerBottom.size() + 4;

inline constexpr std::string_view kCreationLine = "'This file created by Tavrin! v6.1.";

// The text that starts the first line of every page's own part; a split message is
// recognised by it.
inline constexpr std::string_view kPageMarker = "'>>> Start of page";
inline constexpr std::string_view kContinuationMarker = "'>>> Continued on page";

inline constexpr std::string_view kPageFileExtension = ".TV";
// A page name is at most this many characters of the prefix, then the page number.
inline constexpr std::size_t kPagePrefixLength = 6;

// 1-based byte position of the page marker in page 1, after the banner and creation line.
inline constexpr int64_t kPage1MarkerPosition =
    static_cast<int64_t>(kSnipBannerBytes + kCreationLine.size() + 2 + 1);

// The banner lines are 63 and 57 characters with their bars in columns 29 and 36, and page 1
// puts its page marker at byte 162.
static_assert(kSnipBannerTop.size() == 63 && kSnipBannerBottom.size() == 57);
static_assert(kSnipBannerTop.substr(28, 8) == "| SNIP |" &&
              kSnipBannerBottom.substr(28, 8) == "| HERE |");
static_assert(kSnipBannerBytes == 124 && kPage1MarkerPosition == 162);

// Marks of the pieces of a broken line: a plain piece ends in kPlainTail; a string piece
// ends in kStringTail and its rest begins with a quote; a comment piece ends in kPlainTail
// and its rest begins with an added apostrophe (pages of earlier versions gave a comment
// piece no mark).
inline constexpr std::string_view kPlainTail = "_";
inline constexpr std::string_view kStringTail = "\"+_";

// True for a line, as a reader sees it right-trimmed, that reads as a piece of a broken
// line: longer than 2 characters, ending in "_" after a character other than a blank.
bool endsLikeAPiece(std::string_view trimmed);
// What earlier versions of the wrapper wrote after a text line that ends like a piece, so
// that it reads back as a whole line: a line that ends in "_" and exactly this one blank is
// whole. The wrapper now writes the whole-line ":" of format/line_marks.h instead.
inline constexpr std::string_view kWholeLineMark = " ";
// True for a line as read, before the trim, that ends in "_" and exactly the whole-line mark.
inline bool endsInWholeLineMark(std::string_view raw) {
  return raw.size() > kWholeLineMark.size() && raw.ends_with(kWholeLineMark) &&
         raw[raw.size() - kWholeLineMark.size() - 1] == '_';
}

// "'>>> Start of page 12." (the number in string form).
std::string pageMarkerLine(int64_t pageNumber);
// "'>>> Continued on page 12 " (the number in print form, trailing blank included).
std::string continuationLine(int64_t nextPageNumber);
// The first 6 characters of prefix followed by the page number's digits: "REPORT12". With
// utf8Names the characters are UTF-8 characters, never a part of one.
std::string pageName(std::string_view prefix, int64_t pageNumber, bool utf8Names = false);
// The page name followed by ".TV".
std::string pageFileName(std::string_view prefix, int64_t pageNumber, bool utf8Names = false);

}  // namespace tavrin
