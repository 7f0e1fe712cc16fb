// A converter's command lines run on the fake platform, each case on a clean
// one.
#pragma once
#include <gtest/gtest.h>

#include "tests/support/fake/fake.h"
#include "tests/support/run_on_fake.h"

// A clean fake platform for every case; files a failed run left open are
// freed afterwards.
template <class Param>
class OnFakePlatform : public testing::TestWithParam<Param> {
 protected:
  void SetUp() override { fake::reset(); }
  void TearDown() override { fake::reset(); }
};
