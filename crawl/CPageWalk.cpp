#include "crawl/CPageWalk.h"

#include "crawl/GrabThreadProc.h"
#include "html/CHtmlParse.h"
#include "parse/COmbrelParse.h"
#include "platform/mshtml/HtmlEngine.h"
#include "platform/net/InternetSession.h"
#include "platform/net/Url.h"
#include "platform/text/CodePage.h"

#include <string>

CPageWalk::CPageWalk(COmbrelParse& parser, IClassFactory* factory, const CString& start,
                     bool firstLoad)
    : m_parser(parser), m_factory(factory), m_address(start), m_firstLoad(firstLoad)
{
}

CPageWalk::~CPageWalk()
{
    if (m_aheadFromNavigation)
        m_parser.m_onNavigationRead = nullptr;
    if (m_holding)
        ReleaseDocument();
    if (m_fetchingAhead)
        platform::DropHtmlPagePrefetch();
}

CPageWalk::Load CPageWalk::LoadPage()
{
    m_result = 0;
    m_failureReason.Empty();
    m_fetchedAhead.Empty();
    m_parser.m_nStarterPosts = 0;
    // The processor's detour flag before the load says what this load is.
    m_detourPage = m_parser.m_bDetour != FALSE;
    // Every page of the walk - the task's, a next link the server gave, the
    // first page of a detour, a record's last address - is loaded from the
    // web only: anything else (a file: address, a local path, an unknown
    // scheme) would read a local file and save it as a thread page.
    if (!platform::Url::IsWebAddress(codepage::AnsiToWide(m_address.str()))) {
        m_failureReason = platform::FailureReason(ERROR_INTERNET_UNRECOGNIZED_SCHEME, 0).c_str();
        return Load::NotProcessed;
    }
    const HtmlLoadRequest request{m_factory, m_address.GetString(), m_firstLoad ? "1" : "0"};
    m_holding = true;
    const HRESULT created = m_factory != nullptr ? m_parser.CreateDocument(request) : E_FAIL;
    if (FAILED(created)) {
        ReleaseDocument(); // whatever CreateDocument had set up
        return Load::EngineFailed;
    }
    const HRESULT ran = m_parser.Run();
    if (!m_parser.DocumentProcessed()) {
        m_failureReason = ReadFailureReason(ran);
        ReleaseDocument();
        return Load::NotProcessed;
    }
    m_firstLoad = false;
    m_result = m_parser.m_nResult;
    m_parser.m_nResult = 0;
    return Load::Processed;
}

namespace {

// One of the engine's own document properties (VT_I4); 0 when it has none.
LONG EngineProperty(IHTMLDocument2* document, DISPID id)
{
    if (document == nullptr)
        return 0;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    const HRESULT hr = document->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET,
                                        &none, &value, nullptr, nullptr);
    const LONG result = SUCCEEDED(hr) && value.vt == VT_I4 ? value.lVal : 0;
    VariantClear(&value);
    return result;
}

} // namespace

CString CPageWalk::ReadFailureReason(HRESULT ran) const
{
    std::string reason;
    if (m_parser.LoadFailed()) {
        // The engine told of the failure and keeps its cause.
        const LONG error = EngineProperty(m_parser.m_document, DISPID_ENGINE_LOADERROR);
        const LONG status = EngineProperty(m_parser.m_document, DISPID_ENGINE_LOADSTATUS);
        reason = platform::FailureReason(static_cast<DWORD>(error), status);
    } else if (ran == CHtmlParse::E_RUN_TIMEOUT) {
        // The engine went silent for longer than the host waits.
        reason = platform::FailureReason(ERROR_INTERNET_TIMEOUT, 0);
    }
    return CString(reason.c_str());
}

void CPageWalk::TakePictures(const PictureFetch& fetch)
{
    if (m_parser.m_bDetour)
        return;
    const int count = m_parser.m_arrPictures.GetSize();
    const CGrabConfig* config = m_parser.m_pConfig;
    if (config != nullptr && config->m_bDwImage && !config->m_bOnlyText && count > 0) {
        m_parser.CreatePictureFolder();
        for (int j = 0; j < count; ++j) {
            if (g_stopGrab)
                break;
            const CString& address = m_parser.m_arrPictures[j];
            fetch(address, GetPictureLocalPath(&m_parser, address, TRUE));
        }
    }
    m_parser.m_arrPictures.RemoveAll();
}

CString CPageWalk::NextAddress() const
{
    if (m_parser.m_bDetour)
        return m_parser.m_strFirstPageUrl;
    const CString& next = m_parser.m_strNextUrl;
    if (g_stopGrab || next.IsEmpty() || (!m_detourPage && next == m_address) ||
        m_walked.count(next.str()) != 0)
        return CString();
    return next;
}

void CPageWalk::FetchNextEarly()
{
    const CString next = NextAddress();
    if (next.IsEmpty() || next == m_fetchedAhead)
        return;
    platform::PrefetchHtmlPage(next.GetString());
    m_fetchingAhead = true;
    m_fetchedAhead = next;
}

void CPageWalk::FetchAheadFromNavigation(bool on)
{
    m_aheadFromNavigation = on;
    if (on)
        m_parser.m_onNavigationRead = [this] { FetchNextEarly(); };
    else
        m_parser.m_onNavigationRead = nullptr;
}

bool CPageWalk::Advance()
{
    const bool detour = m_parser.m_bDetour != FALSE;
    const CString next = NextAddress();
    if (!detour && !m_detourPage)
        m_walked.insert(m_address.str());
    ReleaseDocument();
    m_address = next;
    return detour || !next.IsEmpty();
}

void CPageWalk::ReleaseDocument()
{
    m_parser.ReleaseDocument();
    m_holding = false;
}
