/*
 * The engine's window object. It exposes IHTMLWindow2 and a connection point container with one
 * point, for HTMLWindowEvents2 sinks. FireLoad calls onload on each advised sink, and Close
 * unadvises them all. clientInformation builds a new navigator from the window's user-agent text
 * on each call.
 */
#include "platform/mshtml/HtmlEngineWindow.h"

#include "platform/mshtml/HtmlEngineNavigator.h"
#include "platform/mshtml/HtmlEngineObjectCount.h"

HtmlEngineWindow::HtmlEngineWindow()
    : m_events(static_cast<IHTMLWindow2*>(this), DIID_HTMLWindowEvents2, IID_IDispatch)
{
    HtmlEngineObjectCount::Created();
}

HtmlEngineWindow::~HtmlEngineWindow()
{
    HtmlEngineObjectCount::Destroyed();
}

HRESULT HtmlEngineWindow::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLWindow2)
        *out = static_cast<IHTMLWindow2*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *out = static_cast<IConnectionPointContainer*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG HtmlEngineWindow::AddRef()
{
    return ++m_refs;
}

ULONG HtmlEngineWindow::Release()
{
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT HtmlEngineWindow::GetTypeInfoCount(UINT* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT HtmlEngineWindow::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT HtmlEngineWindow::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT HtmlEngineWindow::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                 UINT*)
{
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT HtmlEngineWindow::get_clientInformation(IOmNavigator** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = new HtmlEngineNavigator(m_userAgent);
    return S_OK;
}

HRESULT HtmlEngineWindow::FindConnectionPoint(REFIID iid, IConnectionPoint** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // Only the window-events IID has a point. Any other IID, including a plain IDispatch, gets
    // CONNECT_E_NOCONNECTION.
    if (iid != m_events.iid())
        return CONNECT_E_NOCONNECTION;
    *out = &m_events;
    m_events.AddRef();
    return S_OK;
}

void HtmlEngineWindow::FireLoad()
{
    AddRef(); // a sink may drop the last outside reference
    // Each sink from Sinks() is released after its call, so the list carries one reference per
    // entry.
    for (IUnknown* sink : m_events.Sinks()) {
        auto* dispatch = static_cast<IDispatch*>(sink);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT result;
        VariantInit(&result);
        // onload is called as a method with no arguments. Its HRESULT is ignored, so a failing
        // sink does not stop the rest.
        dispatch->Invoke(DISPID_HTMLWINDOWEVENTS2_ONLOAD, IID_NULL, LOCALE_SYSTEM_DEFAULT,
                         DISPATCH_METHOD, &none, &result, nullptr, nullptr);
        VariantClear(&result);
        sink->Release();
    }
    Release();
}

void HtmlEngineWindow::Close()
{
    // Once all sinks are unadvised, a later FireLoad reaches no one.
    m_events.UnadviseAll();
}
