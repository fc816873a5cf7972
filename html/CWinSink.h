// Listens to the window events of one document's window. It only traces
// the load event; the page loop never depends on it.
#pragma once

#include "platform/mshtml/Mshtml.h"

class CWinSink : public IDispatch {
public:
    CWinSink() = default;
    CWinSink(const CWinSink&) = delete;
    CWinSink& operator=(const CWinSink&) = delete;

    // Takes over the caller's reference on window and advises this sink on
    // its window-event connection point. Returns the result of finding that
    // point; the advise's own result is kept in m_eventAdviseResult.
    HRESULT Connect(IHTMLWindow2* window);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

protected:
    ~CWinSink() override;

public:
    IHTMLWindow2* m_window = nullptr; // owned (one reference)
    LONG m_refCount = 1;
    IConnectionPoint* m_eventPoint = nullptr;
    HRESULT m_eventAdviseResult = CONNECT_E_CANNOTCONNECT;
    DWORD m_eventCookie = 0;
};
