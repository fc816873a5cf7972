// The pieces of a saved page before its posts: the head (with the
// stylesheet links pointed at the local copies), the content guide and the
// title block, and the document title that names the page file.
#include "parse/COmbrelParse.h"

#include "html/BstrUtil.h"
#include "log/CLog.h"
#include "output/ResultCodes.h"
#include "parse/DomRead.h"
#include "platform/com/ComRef.h"

namespace {

// Local stylesheet names (UTF-16, set as attribute values), given to the
// first three LINK children of the head in this order.
const char16_t* const kLocalStylesheets[] = {u"nav.css", u"page4.css", u"shangjia_css.css"};

} // namespace

// Copies the document title into title only when get_title succeeds; on failure title keeps its
// old text and the failing result is returned.
HRESULT COmbrelParse::GetDocTitle(CString& title)
{
    if (m_document == nullptr)
        return E_UNEXPECTED;
    platform::CBstr text;
    HRESULT hr = m_document->get_title(&text);
    if (SUCCEEDED(hr))
        title = BstrToCString(text);
    return hr;
}

// Appends the HEAD element's saved markup to the output, after optionally pointing the href of the
// head's first LINK children at the local stylesheet names. Returns E_UNEXPECTED without a
// document, the error from get_all, 1 when there is no HEAD or the append fails, and 0 otherwise,
// including when the saved markup cannot be read.
HRESULT COmbrelParse::WriteHead()
{
    if (m_document == nullptr)
        return E_UNEXPECTED;
    ComRef<IHTMLElement> head;
    {
        ComRef<IHTMLElementCollection> all;
        HRESULT hr = m_document->get_all(all.Out());
        if (FAILED(hr))
            return hr;
        if (!all)
            return E_NOINTERFACE;
        head.Reset(FindChild(all.Get(), FIND_BY_TAG, "HEAD"));
    }
    if (!head) {
        g_log.Write("无法解析头部\n");
        return 1;
    }

    // Rewriting happens only when a config is present and asks for local styles; otherwise the
    // head is written with its own links.
    if (m_pConfig != nullptr && m_pConfig->m_bLocalStyle) {
        ComRef<IHTMLElementCollection> children;
        LONG count = 0;
        if (SUCCEEDED(GetChildren(head.Get(), children.Out(), &count))) {
            int k = 0;
            // k counts rewritten links and indexes kLocalStylesheets, so the loop stops at three.
            // Example: children META, LINK, TITLE, LINK get nav.css and page4.css on the two
            // links. A child or tag that cannot be read ends the rewriting, but the head is still
            // written.
            for (LONG i = 0; i < count && k < 3; ++i) {
                ComRef<IHTMLElement> child;
                if (FAILED(ItemAt(children.Get(), i, child.Out())))
                    break;
                platform::CBstr tag;
                if (FAILED(child->get_tagName(&tag)))
                    break;
                if (BstrCompare(tag, "LINK") != 0)
                    continue;
                platform::CBstr name(SysAllocString(u"href"));
                VARIANT value;
                VariantInit(&value);
                value.vt = VT_BSTR;
                value.bstrVal = SysAllocString(kLocalStylesheets[k]);
                // k advances whatever setAttribute returns, so each LINK met uses up one name in
                // order.
                child->setAttribute(name, value, 1);
                // Frees the BSTR allocated for the value.
                VariantClear(&value);
                ++k;
            }
        }
    }

    platform::CBstr html;
    if (FAILED(GetSavedHtml(head.Get(), &html)))
        return 0;
    return AppendBstr(html) ? 0 : 1;
}

// On success *guide holds the caller's reference. When the lookup fails or finds nothing,
// m_nResult becomes ERR_INVALID_URL and the lookup's error, or E_NOINTERFACE, is returned.
HRESULT COmbrelParse::FindContentGuide(IHTMLElement** guide)
{
    HRESULT hr = FindElement("adsp_content_guide", guide);
    if (FAILED(hr) || *guide == nullptr) {
        // No content guide: this is no thread page of the forum.
        m_nResult = ERR_INVALID_URL;
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    return S_OK;
}

HRESULT COmbrelParse::WriteContentGuide()
{
    ComRef<IHTMLElement> guide;
    HRESULT hr = FindContentGuide(guide.Out());
    if (FAILED(hr))
        return hr;
    // The append result is not passed on; once the guide is found the call returns S_OK.
    AppendSavedHtml(guide.Get());
    return S_OK;
}

// Walks the page wrap's direct children, appending every H1 met and then the first child of class
// "function", which ends the walk. A missing wrap writes nothing and still succeeds; a child whose
// class cannot be read stops the walk with that error.
HRESULT COmbrelParse::WriteTitleBlock()
{
    if (m_document == nullptr)
        return E_UNEXPECTED;
    ComRef<IHTMLElement> body;
    HRESULT hr = m_document->get_body(body.Out());
    if (FAILED(hr))
        return hr;
    ComRef<IHTMLElement> wrap(FindPageWrap(body.Get()));
    if (!wrap)
        return S_OK;

    ComRef<IHTMLElementCollection> children;
    LONG count = 0;
    hr = GetChildren(wrap.Get(), children.Out(), &count);
    if (FAILED(hr))
        return hr;
    for (LONG i = 0; i < count; ++i) {
        ComRef<IHTMLElement> child;
        hr = ItemAt(children.Get(), i, child.Out());
        if (FAILED(hr))
            return hr;
        platform::CBstr tag;
        if (SUCCEEDED(child->get_tagName(&tag)) && BstrCompare(tag, "H1") == 0)
            AppendSavedHtml(child.Get());
        platform::CBstr cls;
        hr = child->get_className(&cls);
        if (FAILED(hr))
            return hr;
        if (BstrCompare(cls, "function") == 0) {
            AppendSavedHtml(child.Get());
            return S_OK;
        }
    }
    return S_OK;
}

// Searches only body's direct children, not deeper levels, for the first of class "pagewrap";
// returns nullptr when there is none or the children cannot be read.
IHTMLElement* COmbrelParse::FindPageWrap(IHTMLElement* body)
{
    ComRef<IHTMLElementCollection> children;
    LONG count = 0;
    if (FAILED(GetChildren(body, children.Out(), &count)))
        return nullptr;
    return FindChild(children.Get(), FIND_BY_CLASS, "pagewrap");
}
