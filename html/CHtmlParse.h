// The document host: turns one page address into a fully loaded, script-free
// document and hands it to ProcessDocument once the engine reports it
// complete. One object per task, driven page by page on the crawl thread:
//
//   CreateDocument(request) -> Run() -> ReleaseDocument()   (per page)
//   Release()                                               (end of task)
//
// Three COM faces in this order: the property-notification sink (primary,
// with ProcessDocument as its own extra virtual), the client site and the
// ambient-property dispatch. QueryInterface/AddRef/Release are shared.
// All diagnostics go to OutputDebugStringA only.
#pragma once

#include "platform/kernel/MessageQueue.h"
#include "platform/mshtml/Mshtml.h"

class CWinSink;

// What the crawl thread hands to CreateDocument. All borrowed.
struct HtmlLoadRequest {
    IClassFactory* factory; // factory of CLSID_HTMLDocument; required
    const char* url;        // page address (ANSI); becomes m_pageUrl
    const char* firstLoad;  // "1" for the first load of a task, "0" afterwards
};

// Posted to the crawl thread itself (no window), both parameters 0, when the
// document reaches READYSTATE_COMPLETE.
constexpr UINT WM_DOCUMENT_READY = 0xD2C;

class CHtmlParse : public IPropertyNotifySink, public IOleClientSite, public IDispatch {
public:
    CHtmlParse();
    CHtmlParse(const CHtmlParse&) = delete;
    CHtmlParse& operator=(const CHtmlParse&) = delete;

    // IUnknown, shared by the three faces.
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IPropertyNotifySink (primary face).
    HRESULT OnChanged(DISPID id) override;
    HRESULT OnRequestEdit(DISPID id) override;
    // Called by Run on WM_DOCUMENT_READY. Must end with PostQuitMessage(0) on
    // every path that should end the page. The base version is a diagnostic
    // walk of all elements.
    virtual HRESULT ProcessDocument();

    // IOleClientSite: trace and E_NOTIMPL.
    HRESULT SaveObject() override;
    HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** out) override;
    HRESULT GetContainer(IOleContainer** out) override;
    HRESULT ShowObject() override;
    HRESULT OnShowWindow(BOOL show) override;
    HRESULT RequestNewObjectLayout() override;

    // IDispatch (ambient properties): download control and user mode.
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

    HRESULT CreateDocument(const HtmlLoadRequest& request);
    // Loads m_pageUrl and pumps this thread's messages until ProcessDocument
    // ends the page with PostQuitMessage. Also returns, without calling
    // ProcessDocument, when the engine reports a failed load or when no
    // message at all arrives for the idle limit (see SetRunIdleLimit).
    HRESULT Run();
    HRESULT ReleaseDocument();
    HRESULT LoadFromUrl();
    HRESULT LoadFromFile();
    HRESULT GetUserAgent(BSTR* out);
    // id or name (ANSI) -> the one element carrying it. A name shared by
    // several elements fails (the lookup gives a collection).
    HRESULT FindElement(const char* name, IHTMLElement** out);
    HRESULT FindElementDispatch(const char* name, IDispatch** out);

    // True once Run has called ProcessDocument for the current document;
    // reset by CreateDocument. False after a failed or timed-out load.
    bool DocumentProcessed() const { return m_documentProcessed; }
    // True when the engine reported that the current load failed (refused,
    // unknown host, time-out, error status); reset by CreateDocument.
    bool LoadFailed() const { return m_loadFailed; }
    // Longest wait of Run for any message before it gives the page up
    // (default 45 000 ms). Tests shorten it.
    void SetRunIdleLimit(DWORD ms) { m_runIdleLimitMs = ms; }

    // Result of Run when no message came within the idle limit.
    static constexpr HRESULT E_RUN_TIMEOUT = MakeHr(0x800705B4u); // HRESULT of ERROR_TIMEOUT

protected:
    // Destroyed whole (derived page processor included) by the last Release.
    virtual ~CHtmlParse();

public:
    LONG m_refCount = 1;
    DWORD m_notifyCookie = 0;
    IConnectionPoint* m_notifyPoint = nullptr; // held while advised
    HRESULT m_notifyAdviseResult = CONNECT_E_CANNOTCONNECT;
    const char* m_pageUrl = nullptr; // ANSI; borrowed from the caller until ReleaseDocument
    LONG m_urlScheme = -1;           // INTERNET_SCHEME of m_pageUrl; -1 none / cannot split
    LONG m_readyState = 0;           // last readyState reported (0..4)
    LONG m_firstLoad = 0; // 1 for the first load of a task; the page processor may clear it
    CWinSink* m_windowSink = nullptr;     // owned (one reference)
    IHTMLDocument2* m_document = nullptr; // owned (one reference)

private:
    bool m_documentProcessed = false;
    bool m_loadFailed = false;
    DWORD m_runIdleLimitMs = 45000;
};
