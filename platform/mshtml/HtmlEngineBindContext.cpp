/*
 * A bind context for CreateBindCtx that carries nothing, counted among live engine objects for
 * leak checks; it answers only IUnknown and IBindCtx.
 */
#include "platform/mshtml/HtmlEngineBindContext.h"

#include "platform/mshtml/HtmlEngineObjectCount.h"
#include "platform/mshtml/Mshtml.h"

HtmlEngineBindContext::HtmlEngineBindContext()
{
    HtmlEngineObjectCount::Created();
}

HtmlEngineBindContext::~HtmlEngineBindContext()
{
    HtmlEngineObjectCount::Destroyed();
}

HRESULT HtmlEngineBindContext::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IBindCtx)
        return E_NOINTERFACE;
    *out = static_cast<IBindCtx*>(this);
    AddRef();
    return S_OK;
}

ULONG HtmlEngineBindContext::AddRef()
{
    return ++m_refs;
}

ULONG HtmlEngineBindContext::Release()
{
    // The destructor is private, so reaching zero here is the only way one ends; a new context's
    // first reference belongs to CreateBindCtx's caller.
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CreateBindCtx(DWORD, IBindCtx** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = new HtmlEngineBindContext;
    return S_OK;
}
