#include "platform/kernel/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string g_seen;
void Capture(const char* text)
{
    g_seen += text;
}

TEST(DebugOutput, ReachesTheCaptureAndNeverStandardOutput)
{
    platform::SetDebugCapture(&Capture);
    testing::internal::CaptureStdout();
    OutputDebugStringA("Loading x...\n");
    OutputDebugStringA(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    platform::SetDebugCapture(nullptr);
    EXPECT_EQ(g_seen, "Loading x...\n");
}
} // namespace
