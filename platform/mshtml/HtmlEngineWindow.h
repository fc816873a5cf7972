// The window of an engine document: its navigator (clientInformation) and
// the window-event connection point through which the load event (DISPID
// 1003) reaches advised sinks after a page has loaded.
#pragma once

#include "platform/mshtml/HtmlEngineConnectionPoint.h"
#include "platform/mshtml/Mshtml.h"

#include <atomic>
#include <string>

class HtmlEngineWindow : public IHTMLWindow2, public IConnectionPointContainer {
public:
    HtmlEngineWindow();
    HtmlEngineWindow(const HtmlEngineWindow&) = delete;
    HtmlEngineWindow& operator=(const HtmlEngineWindow&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override;
    HRESULT get_clientInformation(IOmNavigator** out) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

    // The user-agent text the navigator gives (UTF-16).
    void SetUserAgent(std::u16string userAgent) { m_userAgent = std::move(userAgent); }
    // Calls every advised sink's Invoke(1003) on the calling thread.
    void FireLoad();
    // The document is going away: drop every sink.
    void Close();

private:
    ~HtmlEngineWindow() override;
    std::atomic<ULONG> m_refs{1};
    std::u16string m_userAgent;
    HtmlEngineConnectionPoint m_events;
};
