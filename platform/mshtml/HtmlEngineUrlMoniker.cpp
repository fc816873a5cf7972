/*
 * Builds the engine's URL monikers. CreateURLMoniker resolves the given address against a context
 * moniker's display name when it can. It then wraps the result in a reference-counted moniker that
 * exposes only IMoniker.
 */
#include "platform/mshtml/HtmlEngineUrlMoniker.h"

#include "platform/mshtml/HtmlEngineObjectCount.h"
#include "platform/mshtml/Mshtml.h"
#include "platform/net/Url.h"

HtmlEngineUrlMoniker::HtmlEngineUrlMoniker(std::u16string address) : m_address(std::move(address))
{
    HtmlEngineObjectCount::Created();
}

HtmlEngineUrlMoniker::~HtmlEngineUrlMoniker()
{
    HtmlEngineObjectCount::Destroyed();
}

HRESULT HtmlEngineUrlMoniker::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IMoniker)
        return E_NOINTERFACE;
    *out = static_cast<IMoniker*>(this);
    AddRef();
    return S_OK;
}

ULONG HtmlEngineUrlMoniker::AddRef()
{
    return ++m_refs;
}

ULONG HtmlEngineUrlMoniker::Release()
{
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CreateURLMoniker(IMoniker* context, LPCWSTR url, IMoniker** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (url == nullptr)
        return E_INVALIDARG;
    std::u16string address(url);
    // Without a context or display name, or when Url::Resolve yields nothing, the address is kept
    // exactly as passed, so a relative "b.html" stays relative.
    if (context != nullptr && context->DisplayName() != nullptr) {
        if (auto resolved = platform::Url::Resolve(context->DisplayName(), address))
            address = *resolved;
    }
    *out = new HtmlEngineUrlMoniker(std::move(address));
    return S_OK;
}
