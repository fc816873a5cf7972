// innerText without layout: the text a reader sees. Block boundaries and
// <br> become line breaks (CR LF), paragraphs are set off by an empty line,
// table cells are separated by a tab, white space outside <pre> collapses,
// and what is not rendered (head, script, style, hidden elements, form
// fields) is skipped. U+00A0 and U+3000 are kept as they are.
#pragma once

#include "platform/dom/DomNode.h"

#include <string>

class DomTextRenderer {
public:
    static std::u16string InnerText(const DomNode& element);

private:
    DomTextRenderer() = default;
    void Walk(const DomNode& node, bool preformatted);
    void Text(std::u16string_view text, bool preformatted);
    void Newline();
    void Tab();
    void RequireBreaks(int count);
    void FlushBreaks();
    void BeginContent();

    std::u16string m_out;
    int m_pendingBreaks = 0;    // required line breaks not yet written
    int m_trailingNewlines = 0; // line breaks at the end of m_out
    bool m_started = false;     // something has been written
    bool m_atLineStart = true;  // white space here is dropped
    bool m_pendingSpace = false;
};
