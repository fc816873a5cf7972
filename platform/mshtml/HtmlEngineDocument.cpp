/*
 * Implements the engine's HTML document. It loads a page by web address through IPersistMoniker or
 * from a local file through IPersistFile, parses it into a shared DomTree and tells advised
 * IPropertyNotifySink sinks how the load goes. StartLoad runs an HtmlPageFetcher whose callbacks
 * post messages to a notify window bound to the loading thread. OnFetchDone takes the finished
 * result, builds the new tree and steps readyState to complete. The document also holds the parent
 * window, the client site and a user agent that the site's ambients may replace.
 */
#include "platform/mshtml/HtmlEngineDocument.h"

#include "platform/dom/DomBuilder.h"
#include "platform/files/Files.h"
#include "platform/kernel/DebugOutput.h"
#include "platform/kernel/MessageQueue.h"
#include "platform/mshtml/HtmlCharsetSniffer.h"
#include "platform/mshtml/HtmlEngine.h"
#include "platform/mshtml/HtmlEngineCollection.h"
#include "platform/mshtml/HtmlEngineElement.h"
#include "platform/mshtml/HtmlEngineNotifyWindow.h"
#include "platform/mshtml/HtmlEngineObjectCount.h"
#include "platform/mshtml/HtmlEngineWindow.h"
#include "platform/net/Url.h"
#include "platform/text/CodePage.h"

#include <filesystem>

namespace {

// Load results for an address that is not http or https, and for one that Url::Resolve cannot
// parse.
constexpr HRESULT INET_E_UNKNOWN_PROTOCOL = MakeHr(0x800C000Du);
constexpr HRESULT MK_E_SYNTAX = MakeHr(0x800401E4u);

// Widens each byte to one UTF-16 unit, so it suits ASCII text only, such as the user agent.
std::u16string Ascii(std::string_view s)
{
    return std::u16string(s.begin(), s.end());
}

void Trace(const std::string& utf8)
{
    OutputDebugStringA(codepage::Utf8ToAnsi(utf8).c_str());
}

} // namespace

// Starts with an empty page at about:blank and the engine's user agent. Its notify point is owned
// by this document and asks sinks for IPropertyNotifySink.
HtmlEngineDocument::HtmlEngineDocument()
    : m_window(new HtmlEngineWindow), m_notify(static_cast<IHTMLDocument2*>(this),
                                               IID_IPropertyNotifySink, IID_IPropertyNotifySink),
      m_tree(std::make_shared<DomTree>(DomBuilder::Parse(u""), u"about:blank")),
      m_userAgent(Ascii(platform::kHtmlEngineUserAgent))
{
    m_window->SetUserAgent(m_userAgent);
    HtmlEngineObjectCount::Created();
}

HtmlEngineDocument::~HtmlEngineDocument()
{
    // The fetch stops first, since its callbacks post to the notify window destroyed next; then
    // the sinks, the window and the site lose the references this document holds.
    if (m_fetcher)
        m_fetcher->Cancel();
    m_notifyWindow.reset();
    m_notify.UnadviseAll();
    m_window->Close();
    m_window->Release();
    if (m_site != nullptr)
        m_site->Release();
    HtmlEngineObjectCount::Destroyed();
}

HRESULT HtmlEngineDocument::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLDocument2)
        *out = static_cast<IHTMLDocument2*>(this);
    else if (iid == IID_IOleObject)
        *out = static_cast<IOleObject*>(this);
    else if (iid == IID_IOleControl)
        *out = static_cast<IOleControl*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *out = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IPersistMoniker)
        *out = static_cast<IPersistMoniker*>(this);
    else if (iid == IID_IPersistFile)
        *out = static_cast<IPersistFile*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG HtmlEngineDocument::AddRef()
{
    return ++m_refs;
}

ULONG HtmlEngineDocument::Release()
{
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT HtmlEngineDocument::GetTypeInfoCount(UINT* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT HtmlEngineDocument::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT HtmlEngineDocument::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT HtmlEngineDocument::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*,
                                   VARIANT* result, EXCEPINFO*, UINT*)
{
    // Only property reads of readyState, the load error and the load status are served, each as
    // VT_I4; the last two read 0 until a load finishes, since StartLoad resets them.
    const bool known =
        id == DISPID_READYSTATE || id == DISPID_ENGINE_LOADERROR || id == DISPID_ENGINE_LOADSTATUS;
    if (!known || (flags & DISPATCH_PROPERTYGET) == 0)
        return DISP_E_MEMBERNOTFOUND;
    if (result == nullptr)
        return E_POINTER;
    VariantInit(result);
    result->vt = VT_I4;
    result->lVal = id == DISPID_READYSTATE         ? m_readyState
                   : id == DISPID_ENGINE_LOADERROR ? m_loadError
                                                   : m_loadStatus;
    return S_OK;
}

HRESULT HtmlEngineDocument::get_all(IHTMLElementCollection** out)
{
    if (out == nullptr)
        return E_POINTER;
    std::vector<DomNode*> elements;
    m_tree->document().CollectElements(elements);
    *out = new HtmlEngineCollection(m_tree, std::move(elements));
    return S_OK;
}

HRESULT HtmlEngineDocument::get_body(IHTMLElement** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (DomNode* body = m_tree->Body())
        *out = new HtmlEngineElement(m_tree, body);
    return S_OK;
}

HRESULT HtmlEngineDocument::get_title(BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = platform::BstrFromWide(m_tree->Title());
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT HtmlEngineDocument::get_parentWindow(IHTMLWindow2** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = m_window;
    m_window->AddRef();
    return S_OK;
}

HRESULT HtmlEngineDocument::get_readyState(BSTR* out)
{
    static const char16_t* const kNames[] = {u"uninitialized", u"loading", u"loaded",
                                             u"interactive", u"complete"};
    if (out == nullptr)
        return E_POINTER;
    // Out-of-range states read as uninitialized; 4 reads as complete.
    LONG state = m_readyState >= 0 && m_readyState <= 4 ? m_readyState : 0;
    *out = SysAllocString(kNames[state]);
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT HtmlEngineDocument::SetClientSite(IOleClientSite* site)
{
    // The new site is referenced before the old one is released, so setting the same site again
    // never drops it to zero.
    if (site != nullptr)
        site->AddRef();
    if (m_site != nullptr)
        m_site->Release();
    m_site = site;
    return S_OK;
}

HRESULT HtmlEngineDocument::GetClientSite(IOleClientSite** site)
{
    if (site == nullptr)
        return E_POINTER;
    *site = m_site;
    if (m_site != nullptr)
        m_site->AddRef();
    return S_OK;
}

HRESULT HtmlEngineDocument::OnAmbientPropertyChange(DISPID id)
{
    // DISPID -1 rereads all three ambients the document uses; any other id is read alone, and ids
    // ReadAmbient does not handle are fetched and ignored.
    if (id == -1) { // every ambient may have changed
        ReadAmbient(DISPID_AMBIENT_DLCONTROL);
        ReadAmbient(DISPID_AMBIENT_USERMODE);
        ReadAmbient(DISPID_AMBIENT_USERAGENT);
    } else {
        ReadAmbient(id);
    }
    return S_OK;
}

// Asks the client site's ambient dispatch for one property. The download
// control is kept for the record: this engine never runs scripts, Java or
// controls and never fetches pictures, videos, sounds or frames whatever it
// allows. A user-agent text, when the site gives one, replaces the engine's.
void HtmlEngineDocument::ReadAmbient(DISPID id)
{
    if (m_site == nullptr)
        return;
    IDispatch* ambient = nullptr;
    if (FAILED(m_site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambient))) ||
        ambient == nullptr)
        return;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = ambient->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                 &value, nullptr, nullptr);
    ambient->Release();
    // Values of the wrong variant type are ignored, and an empty user-agent text leaves the
    // current one in place.
    if (SUCCEEDED(hr)) {
        if (id == DISPID_AMBIENT_DLCONTROL && value.vt == VT_I4)
            m_downloadControl = value.lVal;
        else if (id == DISPID_AMBIENT_USERMODE && value.vt == VT_BOOL)
            m_userMode = value.boolVal != VARIANT_FALSE;
        else if (id == DISPID_AMBIENT_USERAGENT && value.vt == VT_BSTR &&
                 SysStringLen(value.bstrVal) > 0) {
            m_userAgent = platform::BstrView(value.bstrVal);
            m_window->SetUserAgent(m_userAgent);
        }
    }
    VariantClear(&value);
}

HRESULT HtmlEngineDocument::FindConnectionPoint(REFIID iid, IConnectionPoint** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // Only the property-notify point exists; handing it out adds a reference to the document
    // itself.
    if (iid != m_notify.iid())
        return CONNECT_E_NOCONNECTION;
    *out = &m_notify;
    m_notify.AddRef();
    return S_OK;
}

HRESULT HtmlEngineDocument::Load(BOOL, IMoniker* moniker, IBindCtx*, DWORD)
{
    if (moniker == nullptr || moniker->DisplayName() == nullptr)
        return E_INVALIDARG;
    std::u16string_view address = moniker->DisplayName();
    // Only web pages are fetched by address: a file: address (or any other
    // scheme) never reads a local file. Local files come through
    // IPersistFile, which the crawl never uses.
    if (!platform::Url::IsWebAddress(address))
        return INET_E_UNKNOWN_PROTOCOL;
    // Resolving against an empty base gives the canonical address that is both the document's
    // address and, in UTF-8, the one fetched; PrefetchHtmlPage turns its address the same way.
    auto url = platform::Url::Resolve(u"", address);
    if (!url)
        return MK_E_SYNTAX;
    return StartLoad(*url, codepage::WideToUtf8(*url), std::string());
}

HRESULT HtmlEngineDocument::Load(LPCOLESTR fileName, DWORD)
{
    if (fileName == nullptr || *fileName == 0)
        return E_INVALIDARG;
    // The path is the system's (ANSI text, maybe backslashes) in UTF-16.
    std::string ansi = codepage::WideToAnsi(fileName);
    // The system's path becomes a POSIX path and is made absolute against the working directory; a
    // path that cannot be made absolute is refused.
    std::string posix = platform::ToPosixPath(ansi.c_str());
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(posix, error);
    if (error)
        return E_INVALIDARG;
    // If no file address can be formed, the page is still read from the file but carries
    // about:blank as its address.
    std::u16string address =
        platform::Url::Resolve(u"file:///", codepage::Utf8ToWide(absolute.string()))
            .value_or(u"about:blank");
    return StartLoad(address, std::string(), absolute.string());
}

HRESULT HtmlEngineDocument::StartLoad(const std::u16string& address, const std::string& fetchUrl,
                                      const std::string& filePath)
{
    // A load replaces the one before it.
    if (m_fetcher)
        m_fetcher->Cancel();
    else
        m_fetcher = std::make_unique<HtmlPageFetcher>();
    // A fresh notify window, tied to the calling thread, replaces the earlier one, so messages
    // posted by the fetch callbacks reach the thread that started the load.
    m_notifyWindow = std::make_unique<HtmlEngineNotifyWindow>(this, GetCurrentThreadId());
    m_loadAddress = address;
    m_loadError = 0;
    m_loadStatus = 0;
    HWND window = m_notifyWindow.get();
    // The callbacks capture only the window pointer and post to it; they never touch the document
    // itself.
    auto done = [window] { PostMessageA(window, HtmlEngineNotifyWindow::kFetchDone, 0, 0); };
    if (filePath.empty()) {
        auto progress = [window] {
            PostMessageA(window, HtmlEngineNotifyWindow::kFetchProgress, 0, 0);
        };
        m_fetcher->StartUrl(fetchUrl, codepage::WideToUtf8(m_userAgent),
                            platform::HtmlEngineStallSeconds(), progress, done);
    } else {
        m_fetcher->StartFile(filePath, done);
    }
    // readyState goes to loading for both kinds of load; a failed load stays there.
    SetReadyState(READYSTATE_LOADING);
    return S_OK;
}

void HtmlEngineDocument::OnFetchDone()
{
    if (!m_fetcher)
        return;
    m_fetcher->Cancel(); // the worker has finished; join it
    HtmlPageFetcher::Result result = m_fetcher->TakeResult();
    m_loadError = static_cast<LONG>(result.errorCode);
    m_loadStatus = static_cast<LONG>(result.status);
    // A failed load keeps the old tree and the loading state, records the error and status for
    // Invoke, traces the address and tells sinks with DISPID_ENGINE_LOADFAILED.
    if (!result.ok) {
        Trace("HTML engine: loading " + codepage::WideToUtf8(m_loadAddress) +
              " failed: " + result.error + "\n");
        Notify(DISPID_ENGINE_LOADFAILED);
        return;
    }
    std::u16string address = m_loadAddress;
    // A web fetch reports a content type or a status, and then the URL the fetch ended at becomes
    // the page address; a file load keeps its file: address.
    if (!result.contentType.empty() || result.status != 0) // fetched over http(s)
        address = codepage::Utf8ToWide(result.finalUrl);
    std::string charset;
    // The charset is sniffed from the bytes and the content type; the raw body is cleared once
    // decoded.
    std::u16string text = HtmlCharsetSniffer::Decode(result.body, result.contentType, &charset);
    result.body.clear();
    // Links are resolved with the page's own encoding for their queries.
    m_tree = std::make_shared<DomTree>(DomBuilder::Parse(text), std::move(address),
                                       platform::Url::QueryEncodingOf(charset));
    // Notify's own reference pair is not enough: if a sink drops the last outside reference,
    // Notify's Release would delete the document between state changes, so this reference holds it
    // through all three and FireLoad.
    AddRef(); // a sink may drop the last outside reference while it is told
    // Sinks see each step in order: loaded, interactive, complete; then the window's load event
    // fires.
    SetReadyState(READYSTATE_LOADED);
    SetReadyState(READYSTATE_INTERACTIVE);
    SetReadyState(READYSTATE_COMPLETE);
    m_window->FireLoad();
    Release();
}

void HtmlEngineDocument::SetReadyState(LONG state)
{
    m_readyState = state;
    Notify(DISPID_READYSTATE);
}

void HtmlEngineDocument::Notify(DISPID id)
{
    AddRef();
    // Sinks returns referenced copies, so a sink that unadvises during OnChanged does not disturb
    // the loop; the cast holds because Advise asked each sink for IPropertyNotifySink.
    for (IUnknown* sink : m_notify.Sinks()) {
        static_cast<IPropertyNotifySink*>(sink)->OnChanged(id);
        sink->Release();
    }
    Release();
}
