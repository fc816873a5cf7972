/*
 * Serves the user-agent text it was built with through IOmNavigator. IDispatch is present only to
 * complete the interface: it reports no type information and no members. Each instance counts
 * itself in HtmlEngineObjectCount for its lifetime.
 */
#include "platform/mshtml/HtmlEngineNavigator.h"

#include "platform/mshtml/HtmlEngineObjectCount.h"

HtmlEngineNavigator::HtmlEngineNavigator(std::u16string userAgent)
    : m_userAgent(std::move(userAgent))
{
    HtmlEngineObjectCount::Created();
}

HtmlEngineNavigator::~HtmlEngineNavigator()
{
    HtmlEngineObjectCount::Destroyed();
}

HRESULT HtmlEngineNavigator::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_IOmNavigator)
        return E_NOINTERFACE;
    *out = static_cast<IOmNavigator*>(this);
    AddRef();
    return S_OK;
}

ULONG HtmlEngineNavigator::AddRef()
{
    return ++m_refs;
}

ULONG HtmlEngineNavigator::Release()
{
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT HtmlEngineNavigator::GetTypeInfoCount(UINT* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT HtmlEngineNavigator::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT HtmlEngineNavigator::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT HtmlEngineNavigator::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                    UINT*)
{
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT HtmlEngineNavigator::get_userAgent(BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = platform::BstrFromWide(m_userAgent);
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}
