#include "HtmlTestSupport.h"

#include "platform/kernel/DebugOutput.h"

#include <gtest/gtest.h>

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
    Clear();
    platform::SetDebugCapture(Collect);
}

DebugCapture::~DebugCapture()
{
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

HRESULT TestHost::ProcessDocument()
{
    ++processed;
    processThread = GetCurrentThreadId();
    if (onProcess)
        onProcess(*this);
    else
        PostQuitMessage(0);
    return S_OK;
}

HRESULT TestHost::Load(const std::string& url, IClassFactory* factory)
{
    IClassFactory* own = factory ? nullptr : EngineFactory();
    HtmlLoadRequest request{factory ? factory : own, url.c_str(), "1"};
    HRESULT hr = CreateDocument(request);
    if (SUCCEEDED(hr))
        hr = Run();
    if (own)
        own->Release();
    return hr;
}

IClassFactory* EngineFactory()
{
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(CLSID_HTMLDocument, CLSCTX_INPROC_SERVER, nullptr,
                                  IID_IClassFactory, reinterpret_cast<void**>(&factory));
    EXPECT_EQ(hr, S_OK);
    return factory;
}

std::string FixturePath(const std::string& name)
{
    return std::string(SKARROW_TEST_FIXTURES) + "/html/" + name;
}
