// The URL moniker of CreateURLMoniker: names one address (UTF-16) for the
// engine's IPersistMoniker::Load. Reference counted; starts at 1.
#pragma once

#include "platform/com/Com.h"

#include <atomic>
#include <string>

class HtmlEngineUrlMoniker : public IMoniker {
public:
    explicit HtmlEngineUrlMoniker(std::u16string address);
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    const WCHAR* DisplayName() const override { return m_address.c_str(); }

private:
    ~HtmlEngineUrlMoniker() override;
    std::atomic<ULONG> m_refs{1};
    std::u16string m_address;
};
