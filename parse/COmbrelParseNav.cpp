// The navigation block "pageDivTop": page numbers and the addresses of the
// first and the next page. Texts compared here are ANSI (GBK).
#include "parse/COmbrelParse.h"

#include "html/BstrUtil.h"
#include "parse/DomRead.h"
#include "platform/com/ComRef.h"
#include "platform/kernel/DebugOutput.h"

#include <cstdlib>

namespace {

// The number of pages in the page-count text, read right behind "共"; from
// the text's second byte when there is no "共". atoi rules: leading white
// space, digits up to the first other character, 0 when there are none.
int PageCountFromText(const CString& text)
{
    int mark = text.Find("共");
    int start = mark >= 0 ? mark + 2 : 1;
    if (start >= text.GetLength())
        return 0;
    return std::atoi(text.GetString() + start);
}

} // namespace

HRESULT COmbrelParse::ParsePageNav()
{
    HRESULT status = S_OK;
    m_strNextUrl.Empty();
    m_bPageNumbered = FALSE;

    ComRef<IHTMLElement> nav;
    FindElement("pageDivTop", nav.Out());
    if (!nav) {
        OutputDebugStringA("不存在分页信息，即：只有一页");
    } else {
        ComRef<IHTMLElementCollection> children;
        LONG count = 0;
        status = GetChildren(nav.Get(), children.Out(), &count);
        if (SUCCEEDED(status))
            status = S_OK;
        for (LONG i = 0; SUCCEEDED(status) && i < count; ++i) {
            ComRef<IHTMLElement> child;
            status = ItemAt(children.Get(), i, child.Out());
            if (FAILED(status))
                break;
            platform::CBstr tag;
            status = child->get_tagName(&tag);
            if (FAILED(status))
                break;

            if (BstrCompare(tag, "A") == 0) {
                // A link is never the current-page marker.
                platform::CBstr text;
                if (FAILED(child->get_innerText(&text)))
                    continue;
                if (BstrCompare(text, "首页") == 0)
                    GetLinkHref(child.Get(), m_strFirstPageUrl);
                else if (BstrCompare(text, "下一页") == 0)
                    GetLinkHref(child.Get(), m_strNextUrl);
                continue;
            }

            if (BstrCompare(tag, "SPAN") == 0) {
                platform::CBstr text;
                if (SUCCEEDED(child->get_innerText(&text))) {
                    // The page-count text ends the scan: nothing after it
                    // is looked at.
                    m_nLastPage = PageCountFromText(BstrToCString(text));
                    status = S_OK;
                    break;
                }
            }

            platform::CBstr cls;
            status = child->get_className(&cls);
            if (FAILED(status))
                break;
            if (BstrCompare(cls, "current") == 0) {
                platform::CBstr text;
                if (FAILED(child->get_innerText(&text)))
                    m_nCurPage = 0;
                else
                    m_nCurPage = BstrToInt(text);
                m_bPageNumbered = m_nCurPage > 0;
            }
        }
    }

    // m_pageUrl is borrowed from the crawl thread, which may replace its
    // text after this page: keep a copy.
    m_strPageUrl = m_pageUrl ? m_pageUrl : "";
    if (m_strFirstPageUrl.IsEmpty())
        m_strFirstPageUrl = m_strPageUrl;
    if (m_nLastPage < m_nCurPage)
        m_nLastPage = m_nCurPage;
    return status;
}

HRESULT COmbrelParse::GetLinkHref(IHTMLElement* element, CString& target)
{
    if (element == nullptr)
        return E_POINTER;
    platform::CBstr name(SysAllocString(u"href"));
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = element->getAttribute(name, 0, &value);
    if (SUCCEEDED(hr))
        target = value.vt == VT_BSTR ? BstrToCString(value.bstrVal) : CString();
    VariantClear(&value);
    return hr;
}
