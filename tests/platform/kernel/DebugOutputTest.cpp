/*
 * Checks that OutputDebugStringA text reaches a DebugCapture and never standard output, and that a
 * null string adds nothing.
 */
#include "platform/kernel/DebugOutput.h"
#include "support/DebugCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DebugOutput, ReachesTheCaptureAndNeverStandardOutput)
{
    DebugCapture debug;
    testing::internal::CaptureStdout();
    OutputDebugStringA("Loading x...\n");
    OutputDebugStringA(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(debug.Text(), "Loading x...\n");
}
} // namespace
