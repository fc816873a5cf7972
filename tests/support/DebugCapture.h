// Collects what goes to the debugger output while it lives (from any
// thread). One capture at a time: it replaces the process's capture.
#pragma once

#include <string>

class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::string Text() const;
    void Clear();
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
};
