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

private:
    static void WriteNode(const DomNode& node, std::u16string& out);
    static void WriteChildren(const DomNode& node, std::u16string& out);
};
