/*
 * Creates engine documents on request. CreateInstance rejects aggregation, builds a new
 * HtmlEngineDocument and returns the interface asked for.
 */
#include "platform/mshtml/HtmlEngineFactory.h"

#include "platform/mshtml/HtmlEngineDocument.h"

HtmlEngineFactory::HtmlEngineFactory() = default;

HtmlEngineFactory::~HtmlEngineFactory() = default;

HRESULT HtmlEngineFactory::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory)
        return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG HtmlEngineFactory::AddRef()
{
    return ++m_refs;
}

ULONG HtmlEngineFactory::Release()
{
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT HtmlEngineFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    auto* document = new HtmlEngineDocument;
    // The document starts at one reference and QueryInterface adds the caller's, so Release drops
    // only the creation reference. With an unsupported iid, that Release frees the document, and
    // the QueryInterface error is returned.
    HRESULT hr = document->QueryInterface(iid, out);
    document->Release();
    return hr;
}

// Lock requests are accepted and ignored; the factory lives by its reference count alone.
HRESULT HtmlEngineFactory::LockServer(BOOL)
{
    return S_OK;
}
