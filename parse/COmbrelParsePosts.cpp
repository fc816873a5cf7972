// The post list "pContentDiv": author lines (TABLE) and bodies (class
// "post"), the "only the thread starter" and length filters. Names are
// compared as ANSI (GBK) bytes.
#include "parse/COmbrelParse.h"

#include "html/BstrUtil.h"
#include "log/CLog.h"
#include "output/ResultCodes.h"
#include "parse/DomRead.h"
#include "platform/com/ComRef.h"

#include <utility>

HRESULT COmbrelParse::ParseAuthorName(IHTMLElement* element, CString& name)
{
    if (element == nullptr)
        return E_POINTER;
    platform::CBstr text;
    HRESULT hr = element->get_innerText(&text);
    if (FAILED(hr))
        return hr;
    CString s = BstrToCString(text);

    // "作者：NAME　回复日期：..." — the name lies between the full-width colon
    // and the first ideographic space (both two bytes in GBK).
    int space = s.Find("　");
    if (space >= 0) {
        int colon = s.Find("：");
        name = s.Mid(colon + 2, space - colon - 2);
        return S_OK;
    }

    // Without an ideographic space: the first blank-separated token, after
    // its colon.
    int begin = 0;
    while (begin < s.GetLength() && s[begin] == ' ')
        ++begin;
    if (begin >= s.GetLength())
        return S_OK; // no token: name left as it was
    int end = s.Find(' ', begin);
    CString token = end >= 0 ? s.Mid(begin, end - begin) : s.Mid(begin);
    int colon = token.Find("：");
    name = token.Mid(colon + 2);
    return S_OK;
}

IHTMLElement* COmbrelParse::ParseFirstAuthor()
{
    ComRef<IHTMLElement> element;
    FindElement("firstAuthor", element.Out());
    if (!element)
        return nullptr;
    if (FAILED(ParseAuthorName(element.Get(), m_strPageAuthor))) {
        m_nResult = ERR_INVALID_URL;
        g_log.Write("无法解析第一个发帖人（沙发）信息\n");
        return nullptr;
    }
    if (m_strStarter.IsEmpty() && m_pConfig != nullptr && m_pConfig->m_bOnlyLz) {
        // The page's first post is the starter's own opening post (the
        // first-author detour makes sure this is the thread's first page).
        m_strStarter = m_strPageAuthor;
        m_nStarterPosts = 1;
    }
    return element.Detach();
}

HRESULT COmbrelParse::WritePosts()
{
    if (m_pConfig == nullptr)
        return E_POINTER;
    const CGrabConfig& config = *m_pConfig;

    // The author line waiting for its body; the page's first one is
    // "firstAuthor", outside the post list.
    m_arrAuthorLines.RemoveAll();
    ComRef<IHTMLElement> pending(ParseFirstAuthor());
    if (!pending)
        return S_FALSE;
    bool first = true;

    if (config.m_bOnlyLz) {
        if (m_strPageAuthor != m_strStarter)
            pending.Reset(); // the page's first post is someone else's
        else
            ++m_nStarterPosts;
    }

    ComRef<IHTMLElement> list;
    HRESULT hr = FindElement("pContentDiv", list.Out());
    if (FAILED(hr))
        return hr;
    if (!list)
        return E_NOINTERFACE;
    ComRef<IHTMLElementCollection> children;
    LONG count = 0;
    hr = GetChildren(list.Get(), children.Out(), &count);
    if (FAILED(hr))
        return hr;

    const bool checkLength = config.m_nMinText > 0 && config.m_bWordsFilter;
    LONG i = 0;
    while (i < count) {
        ComRef<IHTMLElement> child;
        if (FAILED(ItemAt(children.Get(), i, child.Out()))) {
            ++i;
            continue;
        }

        platform::CBstr tag;
        if (SUCCEEDED(child->get_tagName(&tag)) && BstrCompare(tag, "TABLE") == 0) {
            CString name;
            ParseAuthorName(child.Get(), name);
            if (config.m_bOnlyLz && name != m_strStarter) {
                // Someone else's post: skip the line and the body after it.
                i += 2;
                continue;
            }
            if (config.m_bOnlyLz)
                ++m_nStarterPosts;
            pending = std::move(child);
            ++i;
            continue;
        }

        platform::CBstr cls;
        if (FAILED(child->get_className(&cls)) || BstrCompare(cls, "post") != 0) {
            ++i;
            continue;
        }

        if (first) {
            first = false;
            if (!pending) {
                // The page's first author line was dropped above.
                ++i;
                continue;
            }
        }

        if (pending) {
            bool writeLine = true;
            if (checkLength) {
                platform::CBstr text;
                writeLine = SUCCEEDED(child->get_innerText(&text)) &&
                            static_cast<int>(SysStringLen(text)) > config.m_nMinText;
            }
            if (writeLine) {
                WriteElement(FALSE, pending.Get());
                platform::CBstr line;
                if (SUCCEEDED(pending->get_innerText(&line)))
                    m_arrAuthorLines.Add(BstrToCString(line));
            }
            pending.Reset();
        }

        // Pictures first, so the written body already points at the local
        // copies; a body the length filter drops still has them collected.
        if (config.m_bDwImage && !config.m_bOnlyText)
            CollectPictures(child.Get());
        WriteElement(checkLength ? TRUE : FALSE, child.Get());
        ++i;
    }
    return S_OK;
}
