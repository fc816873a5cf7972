// Helpers of the engine and document-host tests.
#pragma once

#include "html/CHtmlParse.h"
#include "support/DebugCapture.h"

#include <functional>
#include <mutex>
#include <string>

// A document host that counts ProcessDocument calls. By default each call
// ends the page; onProcess replaces that.
class TestHost : public CHtmlParse {
public:
    int processed = 0;
    DWORD processThread = 0;
    std::function<void(TestHost&)> onProcess;

    HRESULT ProcessDocument() override;
    static TestHost* Make() { return new TestHost; }
    // Loads one page to the end of Run (idle limit 10 s unless set before).
    HRESULT Load(const std::string& url, IClassFactory* factory = nullptr);

private:
    ~TestHost() override = default;
};

// The engine's class factory from the class registry (one reference).
IClassFactory* EngineFactory();
// Absolute path of a fixture of this folder (UTF-8).
std::string FixturePath(const std::string& name);
