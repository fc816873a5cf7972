// An engine document: a fresh, empty, windowless page until Load. Loads by
// address (IPersistMoniker) or from a file (IPersistFile) off the calling
// thread; readyState changes, the failure notification and the window's
// load event reach the advised sinks on the thread that called Load, while
// its message loop runs. Asks its client site for the ambient properties
// when told they changed. Runs no scripts and fetches nothing but the page.
#pragma once

#include "platform/dom/DomTree.h"
#include "platform/mshtml/HtmlEngineConnectionPoint.h"
#include "platform/mshtml/Mshtml.h"
#include "platform/net/HtmlPageFetcher.h"

#include <atomic>
#include <memory>
#include <string>

class HtmlEngineNotifyWindow;
class HtmlEngineWindow;

class HtmlEngineDocument : public IHTMLDocument2,
                           public IOleObject,
                           public IOleControl,
                           public IConnectionPointContainer,
                           public IPersistMoniker,
                           public IPersistFile {
public:
    HtmlEngineDocument();
    HtmlEngineDocument(const HtmlEngineDocument&) = delete;
    HtmlEngineDocument& operator=(const HtmlEngineDocument&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IDispatch: readyState (DISPID_READYSTATE), and the last load's network
    // error and HTTP status (DISPID_ENGINE_LOADERROR, DISPID_ENGINE_LOADSTATUS),
    // property gets, as VT_I4.
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

    HRESULT get_all(IHTMLElementCollection** out) override;
    HRESULT get_body(IHTMLElement** out) override;
    HRESULT get_title(BSTR* out) override;
    HRESULT get_parentWindow(IHTMLWindow2** out) override;
    HRESULT get_readyState(BSTR* out) override;

    HRESULT SetClientSite(IOleClientSite* site) override;
    HRESULT GetClientSite(IOleClientSite** site) override;
    HRESULT OnAmbientPropertyChange(DISPID id) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;
    // http and https addresses; file: and other schemes fail at once.
    HRESULT Load(BOOL fullyAvailable, IMoniker* moniker, IBindCtx* context, DWORD mode) override;
    HRESULT Load(LPCOLESTR fileName, DWORD mode) override;

    // The fetch has ended (called on the loading thread by the notify window).
    void OnFetchDone();

private:
    ~HtmlEngineDocument() override;
    HRESULT StartLoad(const std::u16string& address, const std::string& fetchUrl,
                      const std::string& filePath);
    void SetReadyState(LONG state);
    void Notify(DISPID id);
    void ReadAmbient(DISPID id);

    std::atomic<ULONG> m_refs{1};
    IOleClientSite* m_site = nullptr; // one reference while set
    HtmlEngineWindow* m_window;       // one reference
    HtmlEngineConnectionPoint m_notify;
    std::shared_ptr<DomTree> m_tree;
    LONG m_readyState = READYSTATE_UNINITIALIZED;
    LONG m_loadError = 0;  // network error code that ended the last load
    LONG m_loadStatus = 0; // HTTP status of the last load's final reply
    LONG m_downloadControl = 0;
    bool m_userMode = true;
    std::u16string m_userAgent;
    std::u16string m_loadAddress; // address of the running or last load (UTF-16)
    std::unique_ptr<HtmlPageFetcher> m_fetcher;
    std::unique_ptr<HtmlEngineNotifyWindow> m_notifyWindow;
};
