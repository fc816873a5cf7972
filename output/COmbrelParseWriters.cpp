// The HTML and text writers. Every literal here is ANSI (GBK) text, appended
// byte for byte with no line end between pieces; the page's file turns the
// whole into UTF-8 (text files with LF line ends, no byte-order mark) once
// the page is complete.
#include "parse/COmbrelParse.h"
#include "parse/DomRead.h"

#include "platform/com/ComRef.h"
#include "platform/text/Bstr.h"

#include <cstring>

namespace {

constexpr const char kHtmlStart[] = "<html>";
constexpr const char kBodyStart[] = "<body><div></div><div class=\"pagewrap\"><div ></div>";
constexpr const char kHtmlFooter[] =
    "<table  cellspacing=0 border=0><tr><td  WIDTH=28></td><td></td></tr></table><p><div "
    "class=\"footer\"><br><p><font size=\"2\"color=\"#000000\">由@Skarrow@抓取&nbsp;</font></"
    "div></body></html>";
constexpr const char kSeparator[] = "\r\n===================================================\r\n";
constexpr const char kTextFooter[] = "\r\n===========[ 由@Skarrow@抓取 ]===========";

} // namespace

HRESULT COmbrelParse::WriteHtml()
{
    AppendText(kHtmlStart, static_cast<int>(std::strlen(kHtmlStart)));
    HRESULT r = WriteHead();
    if (r < 0)
        return r;
    AppendText(kBodyStart, static_cast<int>(std::strlen(kBodyStart)));
    r = WriteContentGuide();
    if (r < 0)
        return r;
    r = WriteTitleBlock();
    if (r < 0)
        return r;
    r = WritePosts();
    if (r < 0)
        return r;
    AppendText(kHtmlFooter, static_cast<int>(std::strlen(kHtmlFooter)));
    return r;
}

HRESULT COmbrelParse::WriteText()
{
    // The text holds no markup of the page, but the page must still be a
    // thread page: the same test as the HTML writer's content guide.
    ComRef<IHTMLElement> guide;
    HRESULT r = FindContentGuide(guide.Out());
    if (FAILED(r))
        return r;
    r = WritePosts();
    if (r < 0)
        return r;
    AppendText(kTextFooter, static_cast<int>(std::strlen(kTextFooter)));
    return r;
}

int COmbrelParse::WriteElement(BOOL checkLength, IHTMLElement* element)
{
    if (element == nullptr)
        return 0;
    // The text is only needed for the length test and for text files; an
    // HTML page without the length filter writes the markup alone.
    platform::CBstr text;
    if ((checkLength || m_pConfig->m_bOnlyText) && SUCCEEDED(element->get_innerText(&text))) {
        if (checkLength) {
            int n = static_cast<int>(SysStringLen(text));
            if (n <= m_pConfig->m_nMinText)
                return 1;
        }
        if (m_pConfig->m_bOnlyText) {
            // The separator follows every element, even one with no text.
            AppendBstr(text);
            return WriteSeparator();
        }
    }
    platform::CBstr html;
    HRESULT hr = GetSavedHtml(element, &html);
    if (FAILED(hr))
        return hr;
    return AppendBstr(html);
}

BOOL COmbrelParse::WriteSeparator()
{
    AppendText(kSeparator, static_cast<int>(std::strlen(kSeparator)));
    return TRUE;
}
