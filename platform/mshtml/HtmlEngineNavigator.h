// window.clientInformation: gives the engine's user-agent text.
#pragma once

#include "platform/mshtml/Mshtml.h"

#include <atomic>
#include <string>

// Starts at one reference. The destructor is private, so an instance can only end through Release
// reaching zero, never on the stack or by an outside delete.
class HtmlEngineNavigator : public IOmNavigator {
public:
    explicit HtmlEngineNavigator(std::u16string userAgent);
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override;
    HRESULT get_userAgent(BSTR* out) override;

private:
    ~HtmlEngineNavigator() override;
    std::atomic<ULONG> m_refs{1};
    // Set at construction and never changed by the navigator's own code.
    std::u16string m_userAgent;
};
