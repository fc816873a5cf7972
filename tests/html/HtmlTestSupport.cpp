/*
 * Implements the test host. ProcessDocument counts each call, records its thread, and either runs
 * onProcess or ends Run's loop with PostQuitMessage. Load runs the page only if CreateDocument
 * succeeded, using the caller's factory or fetching and releasing its own.
 */
#include "HtmlTestSupport.h"

#include <gtest/gtest.h>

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
    // own is set only when the caller gave no factory, so only a factory fetched here is released.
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
