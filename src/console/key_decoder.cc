#include "console/key_decoder.h"

#include "common/utf8.h"
#include "console/key_source.h"

namespace tavrin {
namespace {

constexpr unsigned char kEsc = 27;
constexpr std::size_t kLongestSequence = 16;
constexpr char kScanShiftTab = 15;
constexpr char kScanF11 = static_cast<char>(133), kScanF12 = static_cast<char>(134);

// The final letter shared by CSI and SS3 forms of the cursor keys and F1 to F4; 0 if none.
char scanOfLetter(unsigned char final) {
  switch (final) {
    case 'A':
      return kScanUp;
    case 'B':
      return kScanDown;
    case 'C':
      return kScanRight;
    case 'D':
      return kScanLeft;
    case 'H':
      return kScanHome;
    case 'F':
      return kScanEnd;
    case 'P':
      return kScanF1;
    case 'Q':
      return kScanF1 + 1;
    case 'R':
      return kScanF1 + 2;
    case 'S':
      return kScanF1 + 3;
    default:
      return 0;
  }
}

// The "CSI n ~" keys.
char scanOfNumber(int n) {
  switch (n) {
    case 1:
    case 7:
      return kScanHome;
    case 2:
      return kScanInsert;
    case 3:
      return kScanDelete;
    case 4:
    case 8:
      return kScanEnd;
    case 5:
      return kScanPageUp;
    case 6:
      return kScanPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<char>(kScanF1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<char>(kScanF1 + 5 + n - 17);
    case 23:
      return kScanF11;
    case 24:
      return kScanF12;
    default:
      return 0;
  }
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  for (char c : bytes) feedByte(static_cast<unsigned char>(c));
}

std::string KeyDecoder::takeKey() {
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::clear() {
  pending_.clear();
  keys_.clear();
}

void KeyDecoder::emitChar(unsigned char b) {
  if (b == 0) return;  // not a key the program knows
  if (b == 127 || b == 8 || b == erase_) b = 8;
  keys_.push_back(std::string(1, static_cast<char>(b)));
}

void KeyDecoder::timeOut() {
  std::string left;
  left.swap(pending_);
  if (left.empty() || static_cast<unsigned char>(left[0]) != kEsc) return;  // a cut UTF-8 character
  keys_.push_back(std::string(1, static_cast<char>(kEsc)));
  for (std::size_t i = 1; i < left.size(); ++i) emitChar(static_cast<unsigned char>(left[i]));
}

void KeyDecoder::finishCsi(unsigned char final) {
  // pending_ holds ESC [ and the parameter bytes; modifiers after ";" are not told apart.
  if (pending_.size() == 3 && pending_[2] == '[') {
    // The Linux console's F1 to F5: ESC [ [ A to E.
    if (final >= 'A' && final <= 'E') emitScan(static_cast<char>(kScanF1 + final - 'A'));
  } else if (final == '~') {
    int n = 0;
    for (std::size_t i = 2; i < pending_.size() && pending_[i] >= '0' && pending_[i] <= '9'; ++i) {
      n = n * 10 + (pending_[i] - '0');
    }
    if (const char scan = scanOfNumber(n)) emitScan(scan);
  } else if (final == 'Z') {
    emitScan(kScanShiftTab);
  } else if (const char scan = scanOfLetter(final)) {
    emitScan(scan);
  }
  pending_.clear();
}

void KeyDecoder::finishSs3(unsigned char final) {
  if (const char scan = scanOfLetter(final)) emitScan(scan);
  pending_.clear();
}

void KeyDecoder::finishUtf8() {
  std::size_t length = 0;
  // An overlong form or a surrogate is no key.
  if (decodeCharacter(pending_, 0, length) != kInvalidCharacter) keys_.push_back(pending_);
  pending_.clear();
}

void KeyDecoder::feedByte(unsigned char b) {
  if (pending_.empty()) {
    if (b == kEsc) {
      pending_.push_back(static_cast<char>(b));
    } else if (utf8_ && b >= 0x80) {
      if (b >= 0xC2 && b <= 0xF4) {
        utf8Length_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        pending_.push_back(static_cast<char>(b));
      }  // a stray continuation or invalid byte is no key
    } else {
      emitChar(b);
    }
    return;
  }

  if (static_cast<unsigned char>(pending_[0]) != kEsc) {  // a UTF-8 character
    if ((b & 0xC0) != 0x80) {
      pending_.clear();  // cut short: drop it, and read b afresh
      feedByte(b);
      return;
    }
    pending_.push_back(static_cast<char>(b));
    if (pending_.size() == utf8Length_) finishUtf8();
    return;
  }

  if (pending_.size() == 1) {
    if (b == '[' || b == 'O') {
      pending_.push_back(static_cast<char>(b));
    } else {
      // Esc followed by something else: the Esc key, then that byte on its own.
      pending_.clear();
      keys_.push_back(std::string(1, static_cast<char>(kEsc)));
      feedByte(b);
    }
    return;
  }

  const bool csi = pending_[1] == '[';
  if (csi && pending_.size() == 2 && b == '[') {
    pending_.push_back(static_cast<char>(b));
  } else if (b >= 0x40 && b <= 0x7E) {
    csi ? finishCsi(b) : finishSs3(b);
  } else if (b >= 0x20 && b <= 0x3F && pending_.size() < kLongestSequence) {
    pending_.push_back(static_cast<char>(b));
  } else {
    // Not a sequence after all (or an endless one): drop it and read b afresh.
    pending_.clear();
    feedByte(b);
  }
}

}  // namespace tavrin
