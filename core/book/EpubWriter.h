// Writes an EPUB 3 book: the mimetype entry first and uncompressed, the
// container, a package document (identifier, title, author, language,
// modification time), a cover page showing the cover picture when there is
// one, a navigation document as the table of contents, a title page, one
// XHTML chapter per entry and the pictures as they are on disk. The archive is built in memory
// (pictures included) and put in place whole by the one whole-file writer: until it is complete the
// path keeps what it held, and a book that comes out the same is not touched.
//
// Encoding: every string is UTF-8; chapter bodies must already be
// well-formed XHTML body content (see XhtmlConverter).
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace book {

struct EpubChapter {
    std::string title; // table of contents entry and heading
    std::string body;  // XHTML body content; pictures as "images/NAME"
};

struct EpubPicture {
    std::string name;      // "images/NAME" as the chapters refer to it
    std::string path;      // the file on disk
    std::string mediaType; // "image/jpeg", "image/png" or "image/gif"
};

struct EpubBook {
    std::string identifier; // unique and stable, e.g. "urn:uuid:..."
    std::string title;
    std::string author; // may be empty
    std::string language = "zh";
    std::string source; // address the book was made from; may be empty
    std::time_t modified = 0;
    std::string cover; // PNG bytes of the cover picture; empty: no cover
    // XHTML body content of the title page; empty: the title, the author
    // and the source.
    std::string titlePage;
    std::vector<EpubChapter> chapters; // at least one
    std::vector<EpubPicture> pictures;
};

class EpubWriter {
public:
    // False with a message (naming the file) when the book cannot be
    // written; the path is then left as it was.
    static bool Write(const EpubBook& book, const std::string& path, std::string& error);
};

} // namespace book
