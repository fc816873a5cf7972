#include "parse/COmbrelParse.h"

#include "html/BstrUtil.h"
#include "log/CLog.h"
#include "output/ResultCodes.h"
#include "parse/DomRead.h"
#include "platform/com/ComRef.h"
#include "platform/files/Files.h"

COmbrelParse::COmbrelParse() = default;

COmbrelParse::~COmbrelParse()
{
    if (m_bFileOpen) {
        m_bFileOpen = FALSE;
        m_file.Abort();
    }
}

HRESULT COmbrelParse::ProcessDocument()
{
    HRESULT status = S_OK;
    // From here on m_strOutPath names only a file this call creates.
    m_strOutPath.Empty();
    m_strFailedFile.Empty();
    m_nFileError = 0;
    m_bPageDeleted = FALSE;

    if (m_pConfig == nullptr) {
        // Nothing to go by: write nothing, but still end the page.
        status = E_POINTER;
    } else if (m_bDetour) {
        // The thread's first page, loaded only to learn who started the
        // thread; its navigation is not read, so the page numbers and
        // m_strNextUrl still describe the page the task started on.
        m_bDetour = FALSE;
        ComRef<IHTMLElement> first(ParseFirstAuthor());
        status = first ? S_OK : S_FALSE;
    } else {
        status = ParsePageNav();
        if (status == S_OK) {
            if (m_firstLoad != 0 && m_nCurPage != 1 && m_pConfig->m_bOnlyLz &&
                m_strStarter.IsEmpty()) {
                // Only the starter's posts are wanted, the task starts
                // beyond page 1 and nobody told us the starter (a thread's
                // record does): learn the starter from page 1 first, then
                // come back to this page.
                m_bDetour = TRUE;
                m_firstLoad = 0;
                m_strNextUrl = m_strPageUrl;
                status = S_OK;
            } else {
                if (m_onNavigationRead)
                    m_onNavigationRead();
                if (OpenOutput()) {
                    status = m_pConfig->m_bOnlyText ? WriteText() : WriteHtml();
                    if (m_pConfig->m_bLocalStyle)
                        SaveStylesheets();
                }
            }
        }
    }

    const bool lacksStarter = m_pConfig != nullptr && m_pConfig->m_bSkipWithoutLz &&
                              m_pConfig->m_bOnlyLz && m_nStarterPosts == 0;
    if (m_bFileOpen) {
        // The page reaches its final name only complete and kept: a failed
        // page leaves whatever an earlier run saved under that name.
        m_bFileOpen = FALSE;
        if (m_nResult != 0 || lacksStarter) {
            m_file.Abort();
        } else if (!m_file.Commit()) {
            m_nResult = ERR_WRITE_FILE;
            m_strFailedFile = m_strOutPath;
            m_nFileError = m_file.Error();
        }
    }
    if (m_document != nullptr) {
        m_document->Release();
        m_document = nullptr;
    }

    if (!m_strOutPath.IsEmpty()) {
        if (m_nResult == 0 && lacksStarter) {
            // The page is not kept: a copy saved by an earlier run goes
            // too, so a thread saved twice gives the same files. m_strOutPath
            // keeps the path: the crawl thread shows it.
            DeleteFileA(m_strOutPath);
            m_bPageDeleted = TRUE;
        } else if (m_nResult == 0) {
            m_arrWrittenPaths.Add(m_strOutPath);
            m_arrRunPaths.Add(m_strOutPath);
        }
    }

    PostQuitMessage(0);
    return status;
}

BOOL COmbrelParse::AppendBstr(BSTR text)
{
    if (text == nullptr)
        return FALSE;
    std::string ansi = platform::BstrToAnsi(text);
    if (ansi.empty())
        return FALSE;
    m_file.Write(ansi.data(), ansi.size());
    return TRUE;
}

BOOL COmbrelParse::AppendText(const char* text, int length)
{
    if (text == nullptr || length <= 0)
        return FALSE;
    m_file.Write(text, static_cast<std::size_t>(length));
    return TRUE;
}

void COmbrelParse::AppendSavedHtml(IHTMLElement* element)
{
    if (element == nullptr)
        return;
    platform::CBstr html;
    if (SUCCEEDED(GetSavedHtml(element, &html)))
        AppendBstr(html);
}

IHTMLElement* COmbrelParse::FindChild(IHTMLElementCollection* items, int kind, const char* text)
{
    if (items == nullptr)
        return nullptr;
    LONG n = 0;
    if (FAILED(items->get_length(&n)) || n < 1)
        return nullptr;
    for (LONG i = 0; i < n; ++i) {
        ComRef<IHTMLElement> element;
        if (FAILED(ItemAt(items, i, element.Out())))
            return nullptr;
        platform::CBstr name;
        HRESULT hr;
        if (kind == FIND_BY_TAG) {
            hr = element->get_tagName(&name);
        } else if (kind == FIND_BY_CLASS) {
            hr = element->get_className(&name);
        } else {
            g_log.Write("不支持的元素类型，%d\n", kind);
            return nullptr;
        }
        if (FAILED(hr))
            return nullptr;
        if (BstrCompare(name, text) == 0)
            return element.Detach();
    }
    return nullptr;
}
