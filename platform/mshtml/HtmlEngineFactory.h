// The class factory of engine documents (CLSID_HTMLDocument). Usable from
// any thread; each CreateInstance gives a fresh, empty document.
#pragma once

#include "platform/com/Com.h"

#include <atomic>

class HtmlEngineFactory : public IClassFactory {
public:
    HtmlEngineFactory();
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    HRESULT LockServer(BOOL lock) override;

private:
    ~HtmlEngineFactory() override;
    std::atomic<ULONG> m_refs{1};
};
