#include <gtest/gtest.h>

#include "errorlog.h"
#include "test_support.h"

TEST(Handles, Placeholder) {
  ErrorHandler* handle = nullptr;
  EXPECT_EQ(createErrorHandler(&handle, nullptr), 0u);
  EXPECT_EQ(destroyErrorHandler(&handle), 0u);
}
