/*
 * Initializes COM for the thread that builds the engine and gets a class factory for HTML
 * documents, which the destructor releases before uninitializing COM.
 */
#include "crawl/CCrawlEngine.h"

#include "platform/com/Com.h"
#include "platform/mshtml/Mshtml.h"

CCrawlEngine::CCrawlEngine()
{
    const HRESULT init = CoInitialize(nullptr);
    m_comInitialized = SUCCEEDED(init);
    if (!m_comInitialized)
        return;
    const HRESULT got = CoGetClassObject(CLSID_HTMLDocument, CLSCTX_INPROC_SERVER, nullptr,
                                         IID_IClassFactory, reinterpret_cast<void**>(&m_factory));
    // On failure any pointer the call left is released, so the factory stays null.
    if (FAILED(got) && m_factory != nullptr) {
        m_factory->Release();
        m_factory = nullptr;
    }
}

CCrawlEngine::~CCrawlEngine()
{
    if (m_factory != nullptr)
        m_factory->Release();
    if (m_comInitialized)
        CoUninitialize();
}
