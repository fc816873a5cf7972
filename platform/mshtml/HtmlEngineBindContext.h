// The bind context of CreateBindCtx: carries nothing; the engine binds with
// its own settings. Reference counted; starts at 1.
#pragma once

#include "platform/com/Com.h"

#include <atomic>

class HtmlEngineBindContext : public IBindCtx {
public:
    HtmlEngineBindContext();
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

private:
    ~HtmlEngineBindContext() override;
    std::atomic<ULONG> m_refs{1};
};
