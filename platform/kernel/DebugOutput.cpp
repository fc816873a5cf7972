/*
 * Sends each diagnostic text first to the capture sink when one is set, then to standard error
 * when the environment enables it. Each text is flushed at once.
 */
#include "platform/kernel/DebugOutput.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<void (*)(const char*)> g_capture{nullptr};

bool StderrEnabled()
{
    // The variable is read only on the first call, so changing it later has no effect; unset,
    // empty and "0" all disable it.
    static const bool enabled = [] {
        const char* v = std::getenv("SKARROW_DEBUG");
        return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
    }();
    return enabled;
}
} // namespace

void OutputDebugStringA(const char* text)
{
    if (text == nullptr)
        return;
    if (auto sink = g_capture.load())
        sink(text);
    if (StderrEnabled()) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

namespace platform {
void SetDebugCapture(void (*sink)(const char* text))
{
    g_capture.store(sink);
}
} // namespace platform
