// The questions put for a binary or a text input: the recommended format and the user's
// choice, the size limit of binary scripts, the destination prefix and the page layout.
// Each answer that is replaced by its default is written over the typed one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/run_settings.h"
#include "console/console.h"

namespace tavrin {

// Binary scripts are made only of inputs up to this many bytes.
inline constexpr int64_t kMaxScriptInput = 24000;
inline constexpr std::string_view kHugeScriptRefusal =
    "Sorry -- Tavrin! doesn't support huge scripts yet.";

// Asks the settings for an input of class EncodeBinary or WrapMessage (the recommendation)
// and inputLength bytes. Returns the mode chosen with settings.prefix, tabWidth,
// pageLength, reservedLines and inputLength filled, or nothing when a binary script of the
// input is refused: the run ends there. The answers given as options answer their prompts.
std::optional<Mode> askRunSettings(Console& console, Mode recommended, int64_t inputLength,
                                   RunSettings& settings);

}  // namespace tavrin
