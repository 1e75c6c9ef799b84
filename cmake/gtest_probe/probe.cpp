// A test that needs GoogleTest's C++ library to be the build's: strings and streams
// cross between the two.
#include <gtest/gtest.h>

#include <string>

TEST(Probe, Links) {
  EXPECT_EQ(std::string("probe"), "probe") << std::string("message");
}
