#include "core/forum/ReadPage.h"

#include "core/forum/GbkRules.h"
#include "platform/dom/DomTextRenderer.h"
#include "platform/text/CodePage.h"

#include <cstdlib>

namespace forum {

namespace {

// An element's tag name as the forum's rules name it: upper case for HTML
// elements, as written for SVG and MathML ones.
bool TagIs(const DomNode& node, std::string_view upper)
{
    const std::u16string& name = node.name();
    if (name.size() != upper.size())
        return false;
    const bool html = node.space() == DomNode::Space::Html;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char16_t c = name[i];
        if (html && c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != static_cast<unsigned char>(upper[i]))
            return false;
    }
    return true;
}

bool ClassIs(const DomNode& node, std::u16string_view wanted)
{
    const std::u16string* value = node.Attribute(u"class");
    return value != nullptr && TextIs(*value, wanted);
}

std::vector<DomNode*> ElementChildren(const DomNode* node)
{
    std::vector<DomNode*> out;
    if (node == nullptr)
        return out;
    for (const auto& child : node->children()) {
        if (child->IsElement())
            out.push_back(child.get());
    }
    return out;
}

// An href or src as a link reads it: resolved against the page; empty when
// the element has none.
std::u16string AddressOf(const DomTree& page, const DomNode& node, std::u16string_view attribute)
{
    const std::u16string* value = node.Attribute(attribute);
    return value != nullptr ? page.Resolve(*value) : std::u16string();
}

// atoi of the text's GBK bytes: the number its leading digits spell.
int LeadingNumber(std::u16string_view text)
{
    return std::atoi(gbk::Bytes(text).c_str());
}

// A "data:" address holds the picture itself.
bool IsInlinePicture(std::u16string_view address)
{
    while (!address.empty() && address.front() <= 0x20)
        address.remove_prefix(1);
    if (address.size() < 5)
        return false;
    std::u16string scheme(address.substr(0, 5));
    for (char16_t& c : scheme) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return scheme == u"data:";
}

// A LINK whose rel names a stylesheet ("stylesheet", "alternate stylesheet",
// in any case); an icon or a feed link is none.
bool IsStylesheetLink(const DomNode& link)
{
    const std::u16string* rel = link.Attribute(u"rel");
    if (rel == nullptr)
        return false;
    std::u16string lower = *rel;
    for (char16_t& c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return lower.find(u"stylesheet") != std::u16string::npos;
}

// The element of all whose id or name is exactly name, when it is the only
// one; null otherwise.
DomNode* UniqueIn(const std::vector<DomNode*>& all, std::u16string_view name)
{
    if (name.empty())
        return nullptr;
    DomNode* found = nullptr;
    for (DomNode* element : all) {
        const std::u16string* id = element->Attribute(u"id");
        const std::u16string* nm = element->Attribute(u"name");
        if ((id != nullptr && *id == name) || (nm != nullptr && *nm == name)) {
            if (found != nullptr)
                return nullptr; // shared by several: no one element
            found = element;
        }
    }
    return found;
}

// A link that a saved copy, opened from disk, would send to the local file
// system's root: "/x" or "//host/x" (blanks before it are part of no
// address).
bool IsRootRelative(std::u16string_view address)
{
    while (!address.empty() && address.front() <= 0x20)
        address.remove_prefix(1);
    return !address.empty() && (address.front() == u'/' || address.front() == u'\\');
}

// The page and its elements in document order, collected once per read.
struct Page {
    explicit Page(const DomTree& tree) : tree(tree) { tree.document().CollectElements(all); }
    DomNode* Unique(std::u16string_view name) const { return UniqueIn(all, name); }

    const DomTree& tree;
    std::vector<DomNode*> all;
};

// The page navigation: page numbers and the first and next addresses. The
// page-count text ends the scan.
PageNav ReadNav(const Page& page)
{
    PageNav nav;
    const DomNode* block = page.Unique(u"pageDivTop");
    for (const DomNode* child : ElementChildren(block)) {
        if (TagIs(*child, "A")) {
            // A link is never the current-page marker.
            const std::u16string text = DomTextRenderer::InnerText(*child);
            if (TextIs(text, u"首页"))
                nav.firstPage = AddressOf(page.tree, *child, u"href");
            else if (TextIs(text, u"下一页"))
                nav.next = AddressOf(page.tree, *child, u"href");
            continue;
        }
        if (TagIs(*child, "SPAN")) {
            nav.last = gbk::PageCountFromText(DomTextRenderer::InnerText(*child));
            break;
        }
        if (ClassIs(*child, u"current"))
            nav.current = LeadingNumber(DomTextRenderer::InnerText(*child));
    }
    return nav;
}

// The first author line: the page's author, and the starter when it is to
// be learned here (the page's first post is the starter's opening post).
void ReadFirstAuthorLine(const Page& page, const ReadSettings& settings, ForumPage& out)
{
    out.firstAuthor = page.Unique(u"firstAuthor");
    if (out.firstAuthor == nullptr)
        return;
    bool named = false;
    std::string name = gbk::AuthorNameFromLine(DomTextRenderer::InnerText(*out.firstAuthor), named);
    if (named) {
        out.firstAuthorName = name;
        out.pageAuthor = std::move(name);
    }
    if (out.starter.empty() && settings.onlyStarter) {
        out.starter = out.pageAuthor;
        out.starterPosts = 1;
    }
}

// The post list "pContentDiv": author lines (TABLE) and bodies (class
// "post"), with the only-the-starter and length filters.
void ReadPosts(const Page& page, const ReadSettings& settings, ForumPage& out)
{
    ReadFirstAuthorLine(page, settings, out);
    // The author line waiting for its body; the first one is "firstAuthor".
    DomNode* pending = out.firstAuthor;
    if (pending == nullptr)
        return;
    if (settings.onlyStarter) {
        if (out.pageAuthor != out.starter)
            pending = nullptr; // the page's first post is someone else's
        else
            ++out.starterPosts;
    }
    const DomNode* list = page.Unique(u"pContentDiv");
    if (list == nullptr)
        return;
    out.postList = true;

    const bool checkLength = settings.minText > 0;
    const std::vector<DomNode*> children = ElementChildren(list);
    bool first = true;
    for (std::size_t i = 0; i < children.size();) {
        DomNode* child = children[i];
        if (TagIs(*child, "TABLE")) {
            bool named = false;
            const std::string name =
                gbk::AuthorNameFromLine(DomTextRenderer::InnerText(*child), named);
            if (settings.onlyStarter && name != out.starter) {
                i += 2; // someone else's post: its line and the body after it
                continue;
            }
            if (settings.onlyStarter)
                ++out.starterPosts;
            pending = child;
            ++i;
            continue;
        }
        if (!ClassIs(*child, u"post")) {
            ++i;
            continue;
        }
        if (first) {
            first = false;
            if (pending == nullptr) { // the page's first author line was dropped
                ++i;
                continue;
            }
        }

        // The body's text is needed for the length test and for text files.
        std::u16string bodyText;
        if (checkLength || settings.text)
            bodyText = DomTextRenderer::InnerText(*child);
        // A body the length filter drops takes its author line with it.
        const bool kept =
            !checkLength || static_cast<long long>(bodyText.size()) > settings.minText;
        if (pending != nullptr) {
            if (kept) {
                std::u16string line = DomTextRenderer::InnerText(*pending);
                out.authorLines.push_back(line);
                Piece piece{pending, true, true, {}, {}};
                if (settings.text)
                    piece.text = std::move(line);
                out.pieces.push_back(std::move(piece));
            }
            pending = nullptr;
        }

        Piece body{child, false, kept, {}, {}};
        if (settings.text)
            body.text = std::move(bodyText);
        // Only pictures that stand directly in the post; nested ones (inside
        // a link or a paragraph) keep the forum's address. A picture carried
        // inside the page (data:) has nothing to fetch.
        if (settings.pictures && !settings.text) {
            for (DomNode* img : ElementChildren(child)) {
                if (!TagIs(*img, "IMG"))
                    continue;
                std::u16string address = AddressOf(page.tree, *img, u"src");
                if (!IsInlinePicture(address))
                    body.pictures.push_back(Picture{img, std::move(address)});
            }
        }
        out.pieces.push_back(std::move(body));
        ++i;
    }
}

} // namespace

bool TextIs(std::u16string_view text, std::u16string_view wanted)
{
    const std::size_t nul = text.find(u'\0');
    if (nul != std::u16string_view::npos)
        text = text.substr(0, nul);
    return text == wanted;
}

DomNode* UniqueElement(const DomTree& page, std::u16string_view name)
{
    return Page(page).Unique(name);
}

ForumPage ReadFirstAuthor(const DomTree& page, const ReadSettings& settings,
                          const ReadContext& context)
{
    ForumPage out;
    out.starter = context.starter;
    out.pageAuthor = context.pageAuthor;
    ReadFirstAuthorLine(Page(page), settings, out);
    return out;
}

ForumPage ReadPage(const DomTree& tree, const ReadSettings& settings, const ReadContext& context)
{
    const Page page(tree);
    ForumPage out;
    out.starter = context.starter;
    out.pageAuthor = context.pageAuthor;
    out.title = tree.Title();
    out.nav = ReadNav(page);

    for (DomNode* element : page.all) {
        if (TagIs(*element, "HEAD")) {
            out.head = element;
            break;
        }
    }
    for (DomNode* child : ElementChildren(out.head)) {
        if (out.headLinks.size() == 3)
            break;
        if (TagIs(*child, "LINK") && IsStylesheetLink(*child))
            out.headLinks.push_back(child);
    }

    out.contentGuide = page.Unique(u"adsp_content_guide");
    if (out.contentGuide == nullptr)
        return out; // no thread page: nothing of it is saved

    // The title block: the H1s of the page wrap, up to its "function" line.
    DomNode* wrap = nullptr;
    for (DomNode* child : ElementChildren(tree.Body())) {
        if (ClassIs(*child, u"pagewrap")) {
            wrap = child;
            break;
        }
    }
    for (DomNode* child : ElementChildren(wrap)) {
        if (TagIs(*child, "H1"))
            out.titleBlock.push_back(child);
        if (ClassIs(*child, u"function")) {
            out.titleBlock.push_back(child);
            break;
        }
    }

    ReadPosts(page, settings, out);
    if (!settings.text) {
        for (DomNode* element : page.all) {
            for (const char16_t* attribute : {u"href", u"src"}) {
                const std::u16string* value = element->Attribute(attribute);
                if (value != nullptr && IsRootRelative(*value))
                    out.offlineLinks.push_back({element, attribute, tree.Resolve(*value)});
            }
        }
    }
    return out;
}

} // namespace forum
