/*
 * Hosts an MSHTML document for one page at a time and walks it once it is complete. CreateDocument
 * makes the document from the caller's class factory, sets this object as its client site, answers
 * the engine's ambient-property reads through Invoke (no scripts, Java or ActiveX, download only)
 * and advises for property notifications. Run starts the load and pumps the thread's messages;
 * OnChanged posts WM_DOCUMENT_READY when readyState reaches complete, and Run answers it by
 * calling ProcessDocument, whose PostQuitMessage ends the pump. ReleaseDocument then unadvises and
 * releases what CreateDocument took, so the three run in that order per page on one thread.
 */
#include "CHtmlParse.h"

#include "BstrUtil.h"
#include "CWinSink.h"
#include "platform/kernel/DebugOutput.h"
#include "platform/net/Inet.h"
#include "platform/text/CodePage.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Diagnostic lines are cut to 254 characters.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* format, ...)
{
    char line[255];
    va_list args;
    va_start(args, format);
    // The format must carry its own line end; OutputDebugStringA adds none.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    OutputDebugStringA(line);
}

void TraceLoading(const char* address)
{
    char line[260];
    // snprintf cuts a long address so the whole line fits 259 characters; the line end is then
    // lost.
    std::snprintf(line, sizeof line, "Loading %s...\n", address);
    OutputDebugStringA(line);
}

struct AmbientName {
    DISPID id;
    const char* name;
};

// Names for tracing only: Invoke looks a requested DISPID up here and traces an unlisted one as a
// number.
const AmbientName kAmbientNames[22] = {
    {DISPID_AMBIENT_DLCONTROL, "DISPID_AMBIENT_DLCONTROL"},
    {DISPID_AMBIENT_USERAGENT, "DISPID_AMBIENT_USERAGENT"},
    {DISPID_AMBIENT_BACKCOLOR, "DISPID_AMBIENT_BACKCOLOR"},
    {DISPID_AMBIENT_DISPLAYNAME, "DISPID_AMBIENT_DISPLAYNAME"},
    {DISPID_AMBIENT_FONT, "DISPID_AMBIENT_FONT"},
    {DISPID_AMBIENT_FORECOLOR, "DISPID_AMBIENT_FORECOLOR"},
    {DISPID_AMBIENT_LOCALEID, "DISPID_AMBIENT_LOCALEID"},
    {DISPID_AMBIENT_MESSAGEREFLECT, "DISPID_AMBIENT_MESSAGEREFLECT"},
    {DISPID_AMBIENT_SCALEUNITS, "DISPID_AMBIENT_SCALEUNITS"},
    {DISPID_AMBIENT_TEXTALIGN, "DISPID_AMBIENT_TEXTALIGN"},
    {DISPID_AMBIENT_USERMODE, "DISPID_AMBIENT_USERMODE"},
    {DISPID_AMBIENT_UIDEAD, "DISPID_AMBIENT_UIDEAD"},
    {DISPID_AMBIENT_SHOWGRABHANDLES, "DISPID_AMBIENT_SHOWGRABHANDLES"},
    {DISPID_AMBIENT_SHOWHATCHING, "DISPID_AMBIENT_SHOWHATCHING"},
    {DISPID_AMBIENT_DISPLAYASDEFAULT, "DISPID_AMBIENT_DISPLAYASDEFAULT"},
    {DISPID_AMBIENT_SUPPORTSMNEMONICS, "DISPID_AMBIENT_SUPPORTSMNEMONICS"},
    {DISPID_AMBIENT_AUTOCLIP, "DISPID_AMBIENT_AUTOCLIP"},
    {DISPID_AMBIENT_APPEARANCE, "DISPID_AMBIENT_APPEARANCE"},
    {DISPID_AMBIENT_PALETTE, "DISPID_AMBIENT_PALETTE"},
    {DISPID_AMBIENT_TRANSFERPRIORITY, "DISPID_AMBIENT_TRANSFERPRIORITY"},
    {DISPID_AMBIENT_RIGHTTOLEFT, "DISPID_AMBIENT_RIGHTTOLEFT"},
    {DISPID_AMBIENT_TOPTOBOTTOM, "DISPID_AMBIENT_TOPTOBOTTOM"},
};

// Returned for DISPID_AMBIENT_DLCONTROL: the engine is told not to run scripts, Java or ActiveX
// controls and not to download controls, plus DLCTL_DOWNLOADONLY.
constexpr LONG kDownloadControl = DLCTL_NO_SCRIPTS | DLCTL_NO_JAVA | DLCTL_NO_RUNACTIVEXCTLS |
                                  DLCTL_NO_DLACTIVEXCTLS | DLCTL_DOWNLOADONLY;

const char* ReadyStateName(LONG state)
{
    // The numbers 0 to 4 are the READYSTATE values from uninitialized to complete; any other
    // number gives the fallback name.
    switch (state) {
    case 0:
        return "Uninitialized";
    case 1:
        return "Loading";
    case 2:
        return "Loaded";
    case 3:
        return "Interactive";
    case 4:
        return "Complete";
    default:
        return "Unkown State";
    }
}

// The address measured as the loaders measure it: at most 260 characters;
// 0 when missing or too long, else the length.
int MeasureAddress(const char* address)
{
    if (address == nullptr)
        return 0;
    std::size_t length = strnlen(address, 260);
    // Example: a 259-character address gives 259; at 260 or more strnlen stops at 260 and the
    // result is 0, the same as for a null address.
    return length >= 260 ? 0 : static_cast<int>(length);
}

// The address as a terminated wide string in a buffer of 520 characters;
// E_FAIL when it is missing, 260 characters or longer, or not convertible.
HRESULT WideAddress(const char* address, WCHAR (&wide)[520])
{
    int length = MeasureAddress(address);
    if (length == 0)
        return E_FAIL;
    // The explicit length leaves out the terminator, so none is converted and wide[n] is set by
    // hand; n below 520 keeps room for it.
    int n = MultiByteToWideChar(CP_ACP, 0, address, length, wide, 520);
    if (n <= 0 || n >= 520)
        return E_FAIL;
    wide[n] = 0;
    return S_OK;
}

} // namespace

CHtmlParse::CHtmlParse() = default;

CHtmlParse::~CHtmlParse()
{
    // Normally ReleaseDocument has let go of all of these already.
    if (m_notifyPoint != nullptr) {
        m_notifyPoint->Release();
        m_notifyPoint = nullptr;
    }
    if (m_windowSink != nullptr) {
        m_windowSink->Release();
        m_windowSink = nullptr;
    }
    if (m_document != nullptr) {
        m_document->Release();
        m_document = nullptr;
    }
}

// ---- IUnknown ---------------------------------------------------------------

HRESULT CHtmlParse::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // IUnknown is answered with the IPropertyNotifySink face, so every face yields the same
    // identity pointer; each successful query adds a reference.
    if (iid == IID_IUnknown || iid == IID_IPropertyNotifySink)
        *out = static_cast<IPropertyNotifySink*>(this);
    else if (iid == IID_IOleClientSite)
        *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IDispatch)
        *out = static_cast<IDispatch*>(this);
    if (*out != nullptr) {
        AddRef();
        return S_OK;
    }
    // 39 characters hold a braced GUID string and its terminator; text starts empty so a failed
    // conversion traces an empty name.
    OLECHAR wide[39];
    char text[39] = "";
    if (StringFromGUID2(iid, wide, 39) != 0)
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, 39, nullptr, nullptr);
    OutputDebugStringA("CHtmlParse QI: ");
    OutputDebugStringA(text);
    OutputDebugStringA("\n");
    // An unlisted interface is traced and refused, and *out stays null.
    return E_NOTIMPL;
}

ULONG CHtmlParse::AddRef()
{
    // The count uses plain ++ and -- and is traced with the value it is about to take.
    Trace("CHtmlParse refcount increased to %d\n", m_refCount + 1);
    ++m_refCount;
    return static_cast<ULONG>(m_refCount);
}

ULONG CHtmlParse::Release()
{
    // m_refCount starts at 1, so the creator's reference needs no AddRef and its Release alone
    // reaches 0; the virtual destructor then destroys a derived page processor whole.
    --m_refCount;
    if (m_refCount == 0) {
        OutputDebugStringA("Deleting CHtmlParse\n");
        delete this;
        return 0;
    }
    Trace("CHtmlParse refcount reduced to %d\n", m_refCount);
    return static_cast<ULONG>(m_refCount);
}

// ---- IPropertyNotifySink --------------------------------------------------

HRESULT CHtmlParse::OnChanged(DISPID id)
{
    if (id == DISPID_READYSTATE) {
        // readyState is read by a property get on the document's IDispatch, with no arguments.
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO exception{};
        UINT argError = 0;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        HRESULT hr =
            m_document == nullptr
                ? E_UNEXPECTED
                : m_document->Invoke(DISPID_READYSTATE, IID_NULL, LOCALE_SYSTEM_DEFAULT,
                                     DISPATCH_PROPERTYGET, &none, &result, &exception, &argError);
        // A failed read is only traced; S_OK still goes back to the engine and m_readyState keeps
        // its old value.
        if (FAILED(hr)) {
            OutputDebugStringA("Unable to obtain readyState value\n");
            return S_OK;
        }
        m_readyState = result.lVal;
        // The message goes to this thread's queue with no window, which is how Run tells it from
        // window messages; ProcessDocument therefore runs later from Run's loop, not inside this
        // callback.
        if (m_readyState == READYSTATE_COMPLETE)
            PostThreadMessageA(GetCurrentThreadId(), WM_DOCUMENT_READY, 0, 0);
        Trace("OnChanged: readyState = %s\n", ReadyStateName(m_readyState));
        VariantClear(&result);
        return S_OK;
    }
    Trace("OnChanged: %d\n", static_cast<int>(id));
    // m_loadFailed is read at the top of each turn of Run's loop, which then returns
    // INET_E_DOWNLOAD_FAILURE.
    if (id == DISPID_ENGINE_LOADFAILED) {
        // No "Complete" will come: Run ends without ProcessDocument.
        OutputDebugStringA("OnChanged: the page could not be loaded\n");
        m_loadFailed = true;
    }
    return S_OK;
}

HRESULT CHtmlParse::OnRequestEdit(DISPID id)
{
    // S_OK lets the engine go ahead with the property change.
    Trace("OnRequestEdit: %d\n", static_cast<int>(id));
    return S_OK;
}

// ---- IOleClientSite -------------------------------------------------------

HRESULT CHtmlParse::SaveObject()
{
    // The client-site methods only trace and return E_NOTIMPL; the site matters here as the object
    // the engine queries for the IDispatch face that answers ambient properties.
    OutputDebugStringA("SaveObject\n");
    return E_NOTIMPL;
}

HRESULT CHtmlParse::GetMoniker(DWORD, DWORD, IMoniker**)
{
    OutputDebugStringA("GetMoniker\n");
    return E_NOTIMPL;
}

HRESULT CHtmlParse::GetContainer(IOleContainer**)
{
    OutputDebugStringA("GetContainer\n");
    return E_NOTIMPL;
}

HRESULT CHtmlParse::ShowObject()
{
    OutputDebugStringA("ShowObject\n");
    return E_NOTIMPL;
}

HRESULT CHtmlParse::OnShowWindow(BOOL)
{
    OutputDebugStringA("OnShowWindow\n");
    return E_NOTIMPL;
}

HRESULT CHtmlParse::RequestNewObjectLayout()
{
    OutputDebugStringA("RequestNewObjectLayout\n");
    return E_NOTIMPL;
}

// ---- IDispatch (ambient properties) ---------------------------------------

HRESULT CHtmlParse::GetTypeInfoCount(UINT*)
{
    // Ambient properties are read by DISPID through Invoke, so no type information or name lookup
    // is offered.
    OutputDebugStringA("GetTypeInfoCount\n");
    return E_NOTIMPL;
}

HRESULT CHtmlParse::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    OutputDebugStringA("GetTypeInfo\n");
    return E_NOTIMPL;
}

HRESULT CHtmlParse::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    OutputDebugStringA("GetIDsOfNames\n");
    return E_NOTIMPL;
}

HRESULT CHtmlParse::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                           UINT*)
{
    if (result == nullptr)
        return E_POINTER;
    // The name serves the trace only.
    const char* name = nullptr;
    for (const auto& row : kAmbientNames) {
        if (row.id == id) {
            name = row.name;
            break;
        }
    }
    if (name != nullptr)
        Trace("MSHTML requesting '%s'\n", name);
    else
        Trace("MSHTML requesting DISPID '%d'\n", static_cast<int>(id));
    // Only download control and user mode are answered; every other DISPID gets
    // DISP_E_MEMBERNOTFOUND, which leaves the engine to its own default.
    if (id == DISPID_AMBIENT_DLCONTROL) {
        result->vt = VT_I4;
        result->lVal = kDownloadControl;
        return S_OK;
    }
    if (id == DISPID_AMBIENT_USERMODE) {
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_FALSE;
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

// ---- Page cycle -------------------------------------------------------------

HRESULT CHtmlParse::CreateDocument(const HtmlLoadRequest& request)
{
    // A document the caller did not release would otherwise be lost.
    if (m_document != nullptr)
        ReleaseDocument();
    // Both flags describe only the document being created, so they are cleared before any step
    // that can fail.
    m_documentProcessed = false;
    m_loadFailed = false;

    m_pageUrl = request.url;
    // The scheme stays -1 when there is no address or InternetCrackUrlA cannot split it; Run then
    // treats the address as a local path.
    m_urlScheme = -1;
    if (m_pageUrl != nullptr) {
        URL_COMPONENTS parts;
        std::memset(&parts, 0, sizeof parts);
        // With every length zero no component is copied out; only nScheme is wanted.
        parts.dwStructSize = URL_COMPONENTS_SIZE;
        if (InternetCrackUrlA(m_pageUrl, 0, 0, &parts))
            m_urlScheme = parts.nScheme;
    }
    // Example: "1" gives 1; "0" or a null pointer gives 0.
    m_firstLoad = request.firstLoad != nullptr ? std::atoi(request.firstLoad) : 0;

    if (request.factory == nullptr)
        return E_POINTER;
    // On failure m_document is reset so ReleaseDocument and the destructor skip it.
    HRESULT hr = request.factory->CreateInstance(nullptr, IID_IHTMLDocument2,
                                                 reinterpret_cast<void**>(&m_document));
    if (FAILED(hr)) {
        m_document = nullptr;
        return hr;
    }

    BSTR userAgent = nullptr;
    // The user agent is only printed to the debugger; a failure to read it is ignored.
    if (SUCCEEDED(GetUserAgent(&userAgent)) && userAgent != nullptr) {
        DebugPrintBstr(userAgent);
        SysFreeString(userAgent);
    }

    IHTMLWindow2* window = nullptr;
    if (SUCCEEDED(m_document->get_parentWindow(&window)) && window != nullptr) {
        // m_windowSink holds the sink's one reference; the early returns below leave it and
        // m_document held, to be let go by ReleaseDocument, the next CreateDocument or the
        // destructor.
        m_windowSink = new CWinSink;
        hr = m_windowSink->Connect(window); // takes over the window reference
        if (FAILED(hr))
            return hr;
    }

    IOleObject* oleObject = nullptr;
    hr = m_document->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&oleObject));
    if (FAILED(hr))
        return hr;
    // The client site is set before the ambient changes are announced, so the engine reads user
    // mode and download control from this object's Invoke.
    oleObject->SetClientSite(static_cast<IOleClientSite*>(this));
    oleObject->Release();

    IOleControl* control = nullptr;
    hr = m_document->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&control));
    if (FAILED(hr))
        return hr;
    control->OnAmbientPropertyChange(DISPID_AMBIENT_USERMODE);
    control->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL);
    control->Release();

    IConnectionPointContainer* container = nullptr;
    hr = m_document->QueryInterface(IID_IConnectionPointContainer,
                                    reinterpret_cast<void**>(&container));
    if (FAILED(hr))
        return hr;
    // On failure m_notifyPoint is nulled so nothing later releases it.
    hr = container->FindConnectionPoint(IID_IPropertyNotifySink, &m_notifyPoint);
    if (FAILED(hr)) {
        m_notifyPoint = nullptr;
        container->Release();
        return hr;
    }
    // The Advise result is kept apart: the hr returned is FindConnectionPoint's, so CreateDocument
    // succeeds even when advising fails, and Run then gets no ready message and waits for a quit
    // or its idle limit.
    m_notifyAdviseResult =
        m_notifyPoint->Advise(static_cast<IPropertyNotifySink*>(this), &m_notifyCookie);
    container->Release();
    return hr;
}

HRESULT CHtmlParse::Run()
{
    HRESULT loaded;
    // A known scheme goes to the engine (which fetches http and https only);
    // only an address without any scheme is a local path. An unknown scheme
    // ("x-foo:...") is no path and is not loaded at all.
    if (m_urlScheme >= 1 && m_urlScheme <= 5)
        loaded = LoadFromUrl();
    else if (m_urlScheme == -1)
        loaded = LoadFromFile();
    else
        return E_FAIL;
    // E_PENDING means the engine is still loading, so the pump starts.
    if (FAILED(loaded) && loaded != E_PENDING)
        return loaded;

    MSG msg;
    for (;;) {
        // Checked before each wait, so a failure flagged by OnChanged during a dispatched message
        // ends Run on the next turn.
        if (m_loadFailed)
            return INET_E_DOWNLOAD_FAILURE;
        bool timedOut = false;
        // The DWORD limit is clamped to int: for example 0x80000000 ms becomes 0x7FFFFFFF.
        int limit =
            m_runIdleLimitMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(m_runIdleLimitMs);
        BOOL got = platform::GetMessageTimeout(&msg, limit, &timedOut);
        if (timedOut) {
            Trace("Run: no message for %u ms, page given up\n",
                  static_cast<unsigned>(m_runIdleLimitMs));
            return E_RUN_TIMEOUT;
        }
        if (!got)
            break; // WM_QUIT
        // Only the windowless thread message counts as ready; a window message with the same
        // number is dispatched like any other.
        if (msg.message == WM_DOCUMENT_READY && msg.hwnd == nullptr) {
            m_documentProcessed = true;
            ProcessDocument();
        } else {
            DispatchMessageA(&msg);
        }
    }
    // After WM_QUIT the load's own result comes back, so an asynchronous load that completed still
    // returns E_PENDING.
    return loaded;
}

HRESULT CHtmlParse::LoadFromUrl()
{
    WCHAR wide[520];
    // A missing address or one of 260 characters or more fails with E_FAIL before any COM call.
    HRESULT hr = WideAddress(m_pageUrl, wide);
    if (FAILED(hr))
        return hr;
    if (m_document == nullptr)
        return E_UNEXPECTED;

    IMoniker* moniker = nullptr;
    hr = CreateURLMoniker(nullptr, wide, &moniker);
    if (FAILED(hr))
        return hr;
    IBindCtx* context = nullptr;
    hr = CreateBindCtx(0, &context);
    if (FAILED(hr)) {
        moniker->Release();
        return hr;
    }
    IPersistMoniker* persist = nullptr;
    hr = m_document->QueryInterface(IID_IPersistMoniker, reinterpret_cast<void**>(&persist));
    if (FAILED(hr)) {
        context->Release();
        moniker->Release();
        return hr;
    }
    TraceLoading(m_pageUrl);
    // FALSE as the fully-available flag makes the document bind to the moniker itself; moniker,
    // context and persist are released whatever Load returns.
    hr = persist->Load(FALSE, moniker, context, 0);
    moniker->Release();
    context->Release();
    persist->Release();
    return hr;
}

HRESULT CHtmlParse::LoadFromFile()
{
    WCHAR wide[520];
    HRESULT hr = WideAddress(m_pageUrl, wide);
    if (FAILED(hr))
        return hr;
    if (m_document == nullptr)
        return E_UNEXPECTED;

    IPersistFile* persist = nullptr;
    hr = m_document->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
    if (FAILED(hr))
        return hr;
    TraceLoading(m_pageUrl);
    // Mode 0 is STGM_READ.
    hr = persist->Load(wide, 0);
    persist->Release();
    return hr;
}

HRESULT CHtmlParse::ReleaseDocument()
{
    // Unadvise comes before the point's release, and only for a non-zero cookie; each pointer is
    // nulled, so a second call does nothing more.
    if (m_notifyPoint != nullptr) {
        if (m_notifyCookie != 0) {
            m_notifyPoint->Unadvise(m_notifyCookie);
            m_notifyCookie = 0;
        }
        m_notifyPoint->Release();
        m_notifyPoint = nullptr;
    }
    if (m_windowSink != nullptr) {
        // The window sink's event connection and window are let go here through its fields before
        // its own reference is released.
        if (m_windowSink->m_eventPoint != nullptr) {
            if (m_windowSink->m_eventCookie != 0) {
                m_windowSink->m_eventPoint->Unadvise(m_windowSink->m_eventCookie);
                m_windowSink->m_eventCookie = 0;
            }
            m_windowSink->m_eventPoint->Release();
            m_windowSink->m_eventPoint = nullptr;
        }
        if (m_windowSink->m_window != nullptr) {
            m_windowSink->m_window->Release();
            m_windowSink->m_window = nullptr;
        }
        m_windowSink->Release();
        m_windowSink = nullptr;
    }
    // The document goes last; m_pageUrl is not touched, as it is only borrowed.
    if (m_document != nullptr) {
        m_document->Release();
        m_document = nullptr;
    }
    return S_OK;
}

HRESULT CHtmlParse::ProcessDocument()
{
    if (m_document == nullptr)
        return E_UNEXPECTED;
    // These two early returns post no quit message, so Run keeps pumping until WM_QUIT or its idle
    // limit.
    if (m_readyState != READYSTATE_COMPLETE) {
        OutputDebugStringA(
            "Shouldn't get here 'til MSHTML changes readyState to READYSTATE_COMPLETE\n");
        return E_UNEXPECTED;
    }
    IHTMLElementCollection* all = nullptr;
    HRESULT hr = m_document->get_all(&all);
    if (SUCCEEDED(hr) && all != nullptr) {
        LONG count = 0;
        hr = all->get_length(&count);
        if (SUCCEEDED(hr)) {
            for (LONG i = 0; i < count; ++i) {
                VARIANT name, index;
                VariantInit(&name);
                VariantInit(&index);
                // Each element is fetched by position: a VT_UINT name and an empty index.
                name.vt = VT_UINT;
                name.uintVal = static_cast<UINT>(i);
                IDispatch* item = nullptr;
                hr = all->item(name, index, &item);
                if (FAILED(hr) || item == nullptr)
                    continue;
                IHTMLElement* element = nullptr;
                hr = item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element));
                if (SUCCEEDED(hr) && element != nullptr) {
                    BSTR tag = nullptr;
                    hr = element->get_tagName(&tag);
                    // The trace line is the tag name, with " - " and the source added for an image
                    // element.
                    std::u16string line(platform::BstrView(tag));
                    IHTMLImgElement* image = nullptr;
                    if (SUCCEEDED(item->QueryInterface(IID_IHTMLImgElement,
                                                       reinterpret_cast<void**>(&image))) &&
                        image != nullptr) {
                        BSTR src = nullptr;
                        if (SUCCEEDED(image->get_src(&src)) && src != nullptr) {
                            line += u" - ";
                            line += platform::BstrView(src);
                        }
                        SysFreeString(src);
                        image->Release();
                    }
                    BSTR text = platform::BstrFromWide(line);
                    DebugPrintBstr(text);
                    SysFreeString(text);
                    SysFreeString(tag);
                    element->Release();
                }
                item->Release();
            }
        }
        all->Release();
    }
    // Posted on every path past the two guards, whether or not the walk succeeded, so Run's pump
    // ends.
    PostQuitMessage(0);
    // hr holds the result of the last call made, from the walk or from get_all.
    return hr;
}

HRESULT CHtmlParse::GetUserAgent(BSTR* out)
{
    if (m_document == nullptr)
        return E_UNEXPECTED;
    IHTMLWindow2* window = nullptr;
    HRESULT hr = m_document->get_parentWindow(&window);
    if (FAILED(hr))
        return hr;
    // With no window or no navigator, *out is not written, so callers start it at nullptr as
    // CreateDocument does.
    if (window == nullptr)
        return hr;
    IOmNavigator* navigator = nullptr;
    hr = window->get_clientInformation(&navigator);
    if (SUCCEEDED(hr) && navigator != nullptr)
        hr = navigator->get_userAgent(out);
    if (navigator != nullptr)
        navigator->Release();
    window->Release();
    return hr;
}

HRESULT CHtmlParse::FindElementDispatch(const char* name, IDispatch** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (m_document == nullptr || name == nullptr)
        return E_INVALIDARG;
    // units counts the terminator; when the conversion fails the string is one null character, so
    // an empty name is looked up.
    int units = MultiByteToWideChar(CP_THREAD_ACP, 0, name, -1, nullptr, 0);
    std::u16string wide(units > 0 ? static_cast<std::size_t>(units) : 1, u'\0');
    if (units > 0)
        MultiByteToWideChar(CP_THREAD_ACP, 0, name, -1, wide.data(), units);
    BSTR text = SysAllocString(wide.c_str());
    if (text == nullptr)
        return E_OUTOFMEMORY;

    IHTMLElementCollection* all = nullptr;
    HRESULT hr = m_document->get_all(&all);
    if (FAILED(hr) || all == nullptr) {
        SysFreeString(text);
        return hr;
    }
    VARIANT key, index;
    VariantInit(&key);
    VariantInit(&index);
    key.vt = VT_BSTR;
    // key owns text from here; VariantClear below frees it.
    key.bstrVal = text;
    IDispatch* found = nullptr;
    hr = all->item(key, index, &found);
    all->Release();
    VariantClear(&key);
    // No match gives E_NOINTERFACE whatever item returned.
    if (found == nullptr)
        return E_NOINTERFACE;
    // For a name several elements share, item gives the collection's IDispatch, which is passed
    // out as it is.
    if (SUCCEEDED(hr))
        *out = found; // the reference item gave
    else
        found->Release();
    return hr;
}

HRESULT CHtmlParse::FindElement(const char* name, IHTMLElement** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    IDispatch* dispatch = nullptr;
    HRESULT hr = FindElementDispatch(name, &dispatch);
    if (dispatch == nullptr)
        return hr;
    // A collection passed up by FindElementDispatch fails this query, so a shared name yields no
    // element.
    hr = dispatch->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(out));
    if (FAILED(hr))
        *out = nullptr;
    dispatch->Release();
    return hr;
}
