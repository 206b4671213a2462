/*
 * Checks the escaping of names in the JSON line and the precedence of failure over mode in the
 * result word.
 */
#include "frontend/run_record.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(RunRecord, NamesAreValidJsonStringsWhateverTheirBytes) {
  RunRecord record;
  record.inputs = {"a\"b\\c\x01\xff\xE2\x82\xAC.txt"};
  const std::string json = jsonObject(record);
  // The literal is split because the euro sign must be matched as its raw bytes, while the escapes
  // are matched as text.
  EXPECT_NE(json.find(R"("inputs":["a\"b\\c\u0001\u00ff)"
                      "\xE2\x82\xAC"
                      R"(.txt"])"),
            std::string::npos)
      << json;
  EXPECT_EQ(json.back(), '\n');
  // The first LF is also the last character, so there is just one.
  EXPECT_EQ(json.find('\n'), json.size() - 1);
}

TEST(RunRecord, TheResultWordFollowsTheModeAndTheFailure) {
  RunRecord record;
  EXPECT_EQ(resultWord(record), "refused");
  record.mode = Mode::FilterMessage;
  EXPECT_EQ(resultWord(record), "filtered");
  record.mode = Mode::EncodeBinary;
  EXPECT_EQ(resultWord(record), "encoded");
  record.failed = true;
  EXPECT_EQ(resultWord(record), "failed");
}

}  // namespace
}  // namespace tavrin
