// Turns saved HTML (our own DOM of it) into XHTML that an e-book reader and
// a strict validator accept: well-formed XML, only elements and attributes
// of current HTML, each where its content model allows it. Texts are UTF-16.
//
// What is kept: text, paragraphs and blocks, lists, tables, phrasing
// elements, line breaks, rules, pictures the caller can place in the book,
// and links to web addresses. Old presentational elements become their
// current kin (font -> span, center -> div, ...); scripts, styles, forms,
// frames and embedded objects are dropped; unknown elements give up their
// tag and keep their content; an element whose content its model does not
// allow (a block inside a span, a div inside a list) gives way the same way.
// Ids, inline styles and event attributes never pass.
#pragma once

#include "platform/dom/DomNode.h"

#include <functional>
#include <string>
#include <string_view>

namespace book {

class XhtmlConverter {
public:
    // A picture's src as saved -> its address inside the book, relative to
    // the chapter; empty when the book cannot hold it (it then becomes the
    // text "[图片]", a link when the src is a web address).
    using PictureMapper = std::function<std::u16string(std::u16string_view src)>;

    explicit XhtmlConverter(PictureMapper pictures) : m_pictures(std::move(pictures)) {}

    // The children of node as XHTML body content (UTF-16, no XML prolog).
    std::u16string ConvertChildren(const DomNode& node) const;
    // The node itself and what it holds.
    std::u16string Convert(const DomNode& node) const;

private:
    struct Piece {
        std::u16string xml;
        bool block = false; // holds flow content that phrasing may not hold
    };
    struct Context {
        const char16_t* structure = nullptr; // kept list or table part around the node
        bool inLink = false;
    };

    Piece ConvertNode(const DomNode& node, const Context& context) const;
    Piece ConvertKids(const DomNode& node, const Context& context) const;
    Piece ConvertPicture(const DomNode& image, const Context& context) const;
    std::u16string Attributes(const DomNode& element, std::u16string_view as) const;

    PictureMapper m_pictures;
};

} // namespace book
