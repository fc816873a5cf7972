// Writes nodes back as HTML the way browsers serialise them: lower-case
// names, attribute values in double quotes, text escaped (& < > and U+00A0
// as &nbsp;), no end tag for void elements, raw text inside script and style.
#pragma once

#include "platform/dom/DomNode.h"

#include <string>

class DomSerializer {
public:
    static std::u16string OuterHtml(const DomNode& node);
    static std::u16string InnerHtml(const DomNode& node);
    // The node's markup as a saved page carries it: an inert document that
    // runs nothing and fetches nothing but its pictures and stylesheets
    // when opened from disk. Left out, with all they hold: script (also in
    // SVG), iframe, frame, frameset, object, embed, applet, base and a meta
    // refresh. Left out of the elements that stay: every on* handler
    // attribute and every address attribute that is a javascript: or
    // vbscript: address (a link keeps its text and loses its href). A
    // noscript element gives way to its content, which shows since no
    // script runs. Text, styles, pictures and other links are as OuterHtml
    // writes them; empty when the node itself is left out.
    static std::u16string InertOuterHtml(const DomNode& node);

private:
    static void WriteNode(const DomNode& node, bool inert, std::u16string& out);
    static void WriteChildren(const DomNode& node, bool inert, std::u16string& out);
    static void WriteInner(const DomNode& node, bool inert, std::u16string& out);
};
