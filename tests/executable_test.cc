// The built program must never hold the first-line marker of a binary script in one
// piece: a copy of the program would then be taken for a script.
#include <gtest/gtest.h>

#include "format/script_format.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

TEST(Executable, HoldsNoContiguousScriptMarker) {
  const std::string bytes = readFile(tavrinBinary());
  // The rest of the marker is there, so the search looks at the right bytes.
  ASSERT_NE(bytes.find(headerRest()), std::string::npos);
  EXPECT_EQ(bytes.find(scriptMarker()), std::string::npos);
}

}  // namespace
}  // namespace tavrin::testing
