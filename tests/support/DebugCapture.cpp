/*
 * Collects debugger output in one process-wide string behind a mutex, so writes from any thread
 * and the test's reads never interleave.
 */
#include "support/DebugCapture.h"

#include "platform/kernel/DebugOutput.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::string g_text;

void Collect(const char* text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_text += text;
}
} // namespace

DebugCapture::DebugCapture()
{
    // Clears first so text from an earlier capture never shows.
    Clear();
    platform::SetDebugCapture(Collect);
}

DebugCapture::~DebugCapture()
{
    // Uninstalling stops collection; the text stays until the next Clear.
    platform::SetDebugCapture(nullptr);
}

std::string DebugCapture::Text() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_text;
}

void DebugCapture::Clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_text.clear();
}
