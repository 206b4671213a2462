// Test helper: runs a piece of code that should fail and hands back the TavrinError it
// threw, so that a test can compare the message and the note.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "common/tavrin_error.h"

namespace tavrin::testing {

// The failure that f threw; none (and a test failure recorded) when it threw nothing.
template <class F>
std::optional<TavrinError> failureOf(F&& f) {
  try {
    f();
  } catch (const TavrinError& e) {
    return e;
  }
  ADD_FAILURE() << "expected a failure, none came";
  return std::nullopt;
}

// The report line of f's failure, "" when it did not fail.
template <class F>
std::string reportOf(F&& f) {
  auto e = failureOf(std::forward<F>(f));
  return e ? e->reportLine() : std::string();
}

}  // namespace tavrin::testing
