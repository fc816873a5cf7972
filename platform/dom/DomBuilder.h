// Parses a page (UTF-16 text) into the program's DOM with gumbo, the HTML
// parsing algorithm of browsers. gumbo's output lives only inside Parse.
#pragma once

#include "platform/dom/DomNode.h"

#include <memory>
#include <string_view>

class DomBuilder {
public:
    // Never fails: any text gives a document with html, head and body.
    static std::unique_ptr<DomNode> Parse(std::u16string_view html);
};
