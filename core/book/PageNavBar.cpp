/*
 * Keeps the navigation bars of saved HTML pages current. Render builds one page's bar from its
 * position in thread.pages. Apply puts a bar into a page's text: it replaces every marked bar, or
 * inserts one at the top and foot of the frame when there is none. Relink runs both over every
 * page and writes only the pages whose text changed. Href and AsciiHtml keep the bar pure ASCII,
 * so the byte-level marker search works in UTF-8 and GBK pages alike.
 */
#include "core/book/PageNavBar.h"

#include "core/book/BookFiles.h"

#include <cstdio>

namespace book {

namespace {

constexpr std::string_view kStart = "<!--skarrow-nav-->";
constexpr std::string_view kEnd = "<!--/skarrow-nav-->";
constexpr std::string_view kFrame = "<div class=\"pagewrap\">";

// A link to a missing page, where an index past the end means none, is rendered as an inert span
// with the same label. So is a link to the page itself.
std::string Link(const SavedThread& thread, std::size_t index, std::u16string_view label, bool here)
{
    const std::string text = PageNavBar::AsciiHtml(label);
    if (index >= thread.pages.size() || here)
        return "<span class=\"skarrow-nav-off\">" + text + "</span>";
    return "<a href=\"" + PageNavBar::Href(thread.pages[index].file) + "\">" + text + "</a>";
}

} // namespace

std::string PageNavBar::Href(std::string_view fileName)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Works byte by byte, so a UTF-8 name is encoded per byte: "a b.html" gives "a%20b.html".
    for (unsigned char c : fileName) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string PageNavBar::AsciiHtml(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A valid surrogate pair is combined into one code point before escaping. A lone surrogate
        // stays as it is and is dropped below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        switch (c) {
        case U'&':
            out += "&amp;";
            break;
        case U'<':
            out += "&lt;";
            break;
        case U'>':
            out += "&gt;";
            break;
        case U'"':
            out += "&quot;";
            break;
        default:
            // ASCII controls (tab and newline included), DEL and 0x80–0x9F are dropped rather than
            // referenced. Anything else becomes a decimal reference, e.g. U+9996 gives "&#39318;".
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else if (c >= 0xA0 && !(c >= 0xD800 && c <= 0xDFFF)) {
                out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ';';
            }
        }
    }
    return out;
}

std::string PageNavBar::Find(std::string_view page)
{
    const std::size_t at = page.find(kStart);
    if (at == std::string_view::npos)
        return {};
    const std::size_t end = page.find(kEnd, at);
    if (end == std::string_view::npos)
        return {};
    // The end marker is searched for only after the start; a start with no end counts as no bar.
    return std::string(page.substr(at, end + kEnd.size() - at));
}

std::string PageNavBar::Render(const SavedThread& thread, std::size_t index)
{
    // With no pages, last is 0, and every page link falls back to an inert span because index 0 is
    // past the end.
    const std::size_t last = thread.pages.empty() ? 0 : thread.pages.size() - 1;
    const std::size_t none = thread.pages.size();
    std::string bar(kStart);
    bar += "<div class=\"skarrow-nav\">";
    bar += Link(thread, 0, u"\u9996\u9875", index == 0);                             // 首页
    // On the first page, previous points at none, and on the last page next does too. The page
    // number shows 0 when index is outside pages.
    bar += Link(thread, index > 0 ? index - 1 : none, u"\u4e0a\u4e00\u9875", false); // 上一页
    const int number = index < thread.pages.size() ? thread.pages[index].number : 0;
    bar += "<span class=\"skarrow-nav-here\">" + AsciiHtml(u"\u7b2c ") + std::to_string(number) +
           AsciiHtml(u" \u9875") + "</span>";                                           // 第 N 页
    bar += Link(thread, index < last ? index + 1 : none, u"\u4e0b\u4e00\u9875", false); // 下一页
    // No link to the last page: it moves with every page saved later, and
    // would make an update rewrite every page. The index lists them all.
    bar += "<a href=\"" + Href(thread.IndexFile()) + "\">" + AsciiHtml(u"\u76ee\u5f55") +
           "</a>"; // 目录
    bar += "</div>";
    bar += kEnd;
    return bar;
}

std::string PageNavBar::Apply(std::string_view page, std::string_view bar)
{
    std::string out;
    std::size_t at = page.find(kStart);
    if (at != std::string_view::npos) {
        std::size_t from = 0;
        // Each complete start–end pair is replaced by bar. A start marker with no end after it
        // stops the loop, and the rest is copied unchanged, marker included.
        while (at != std::string_view::npos) {
            const std::size_t end = page.find(kEnd, at);
            if (end == std::string_view::npos)
                break;
            out.append(page.substr(from, at - from));
            out.append(bar);
            from = end + kEnd.size();
            at = page.find(kStart, from);
        }
        out.append(page.substr(from));
        return out;
    }
    // No bar yet, so it goes just inside the pagewrap div. Failing that, it goes right after the
    // '>' of the body start tag, and without a body at offset 0.
    std::size_t top = page.find(kFrame);
    if (top != std::string_view::npos) {
        top += kFrame.size();
    } else {
        top = page.find("<body");
        top = top == std::string_view::npos ? 0 : page.find('>', top);
        top = top == std::string_view::npos ? 0 : top + 1;
    }
    // The second copy goes before the last </body>. Without one, or if it lies before the top, it
    // goes at the very end.
    std::size_t foot = page.rfind("</body>");
    if (foot == std::string_view::npos || foot < top)
        foot = page.size();
    out.append(page.substr(0, top));
    out.append(bar);
    out.append(page.substr(top, foot - top));
    out.append(bar);
    out.append(page.substr(foot));
    return out;
}

bool PageNavBar::Relink(const SavedThread& thread, std::string& error)
{
    // Text threads have no HTML pages, so there is nothing to relink.
    if (thread.text)
        return true;
    bool ok = true;
    for (std::size_t i = 0; i < thread.pages.size(); ++i) {
        const std::string path = thread.PathOf(thread.pages[i].file);
        std::string page, why;
        if (ReadWholeFile(path, page, why)) {
            const std::string linked = Apply(page, Render(thread, i));
            // A page already right is not even compared on disk again.
            if (linked == page || WriteWholeFile(path, linked, why))
                continue;
        }
        // Only the first failure's message is kept. Later pages are still processed, and the
        // result tells whether all of them succeeded.
        if (ok)
            error = why;
        ok = false;
    }
    return ok;
}

} // namespace book
