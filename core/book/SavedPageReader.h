// Reads one saved page file back: an HTML page as the page processor wrote
// it (title block, author lines and posts inside the page frame, our
// closing line) or a text page (posts between separator lines). Gives the
// authors and the first post's date of the page, and its kept posts with
// their author lines as e-book chapter content. Texts are UTF-16.
#pragma once

#include "core/book/XhtmlConverter.h"
#include "platform/dom/DomNode.h"

#include <memory>
#include <string>
#include <vector>

namespace book {

// The length of the date at the start of s as the forum writes it
// ("2010-11-02", a time "08:02" or "08:02:00" after one blank); 0 when s
// starts with no such date.
std::size_t ForumDateLength(std::u16string_view s);

// The authors and the first post's date of one page, gathered from its
// author lines in page order: the rule the reader and the crawl's record
// share.
struct PageAuthors {
    std::vector<std::u16string> authors; // distinct, first seen first
    std::u16string firstDate;            // of the first author line
    std::u16string lastDate;             // of the last author line that has one
    std::size_t lines = 0;               // author lines noted
    // Takes the page's next line; a text that is no author line is passed
    // over.
    void Note(std::u16string_view line);
};

class SavedPageReader {
public:
    // text: the file is a text page. False with a message naming the file
    // when it cannot be read.
    bool Read(const std::string& path, bool text, std::string& error);

    // Authors of the page's posts, distinct, first seen first.
    const std::vector<std::u16string>& Authors() const { return m_seen.authors; }
    // Date and time of the first post as the forum shows it; empty when the
    // page has no author line.
    const std::u16string& FirstDate() const { return m_seen.firstDate; }
    // Date and time of the last post that shows one; empty when none does.
    const std::u16string& LastDate() const { return m_seen.lastDate; }
    // True when the page holds at least one author line (a kept post).
    bool HasPosts() const { return m_seen.lines > 0; }

    // The posts with their author lines as XHTML body content.
    std::u16string ChapterXhtml(const XhtmlConverter& converter) const;
    // A text page's text with LF line ends and without our closing line.
    const std::u16string& Text() const { return m_text; }

    // "作者：NAME　回复日期：DATE ..." -> name and date, the date read by its
    // form whatever its label; empty when the line shows none. False when
    // the text is no author line.
    static bool ParseAuthorLine(std::u16string_view line, std::u16string& author,
                                std::u16string& date);

private:
    enum class Part { Skip, AuthorLine, Content };
    Part PartOf(const DomNode& node) const;
    const DomNode* Frame() const;

    std::unique_ptr<DomNode> m_document;
    bool m_isText = false;
    std::u16string m_text;
    PageAuthors m_seen;
};

} // namespace book
