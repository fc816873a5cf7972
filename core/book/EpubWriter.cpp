/*
 * Builds an EPUB 3 archive entirely in memory, then hands its bytes to WriteWholeFile. Each helper
 * in the anonymous namespace renders one text entry as a UTF-8 string: the package document, the
 * navigation, the title page, the cover page or a chapter. All pages are wrapped by Document, so
 * they share the language and the stylesheet. ChapterFile is the one source of chapter file names,
 * so the navigation links, the manifest items and the archive entries agree. Write adds entries in
 * a fixed order with mimetype first, and stops at the first failure, so nothing reaches the path
 * unless the whole archive was built.
 */
#include "core/book/EpubWriter.h"

#include "core/book/BookFiles.h"
#include "core/book/XmlText.h"
#include "platform/zip/ZipArchive.h"

namespace book {

namespace {

using platform::ZipWriter;

// Points readers at EPUB/package.opf; that path must match the entry name Write gives the package
// document.
constexpr const char kContainer[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"EPUB/package.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n";

// Linked from every page by Document. CoverPage uses .cover and the default title page uses plain
// h1 and p. The other classes only match markup in the caller's chapter bodies or title page, such
// as the author paragraphs SavedPageReader writes.
constexpr const char kStyle[] =
    "body {\n  margin: 0 4%;\n  line-height: 1.8;\n}\n"
    "h1, h2 {\n  line-height: 1.4;\n}\n"
    ".author {\n  margin: 1.4em 0 0.4em;\n  padding: 0.2em 0;\n  font-size: 0.85em;\n"
    "  color: #555;\n  border-bottom: 1px solid #ccc;\n}\n"
    "img {\n  max-width: 100%;\n  height: auto;\n}\n"
    ".cover {\n  margin: 0;\n  padding: 0;\n  text-align: center;\n}\n"
    ".cover img {\n  max-height: 100%;\n}\n"
    ".titlepage {\n  margin-top: 20%;\n  text-align: center;\n}\n"
    ".titlepage h1 {\n  font-size: 1.6em;\n  margin-bottom: 0.6em;\n}\n"
    ".titlepage .starter {\n  font-size: 1.15em;\n  margin-bottom: 2.4em;\n}\n"
    ".titlepage p {\n  margin: 0.3em 0;\n}\n"
    ".titlepage .facts {\n  font-size: 0.9em;\n  color: #555;\n}\n";

std::string Escaped(const std::string& text)
{
    return XmlEscapedUtf8(text);
}

// The index is zero-based and the names one-based: index 0 gives "chapter-1.xhtml". Package builds
// its "chapter-N" ids with the same i + 1, so an id and its file number match.
std::string ChapterFile(std::size_t index)
{
    return "chapter-" + std::to_string(index + 1) + ".xhtml";
}

// An XHTML document of the book around body content.
std::string Document(const EpubBook& book, const std::string& title, const std::string& body)
{
    // Escaped once and used for both xml:lang and lang. The title is escaped, but body goes in
    // verbatim and must already be well-formed XHTML.
    const std::string lang = Escaped(book.language);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
           "xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"" +
           lang + "\" lang=\"" + lang + "\">\n<head>\n<title>" + Escaped(title) +
           "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n"
           "</head>\n<body>\n" +
           body + "</body>\n</html>\n";
}

std::string CoverPage(const EpubBook& book)
{
    // The alt text carries the book title; the src matches the "EPUB/cover.png" entry that Write
    // stores beside this page.
    return Document(book, "封面",
                    "<div class=\"cover\"><img src=\"cover.png\" alt=\"" + Escaped(book.title) +
                        "\"/></div>\n");
}

std::string TitlePage(const EpubBook& book)
{
    // A title page given by the caller is used as is, as unescaped body content. Otherwise a
    // default is built from the title, author and source, and each line is left out when its field
    // is empty.
    if (!book.titlePage.empty())
        return Document(book, book.title, book.titlePage);
    std::string body = "<h1>" + Escaped(book.title) + "</h1>\n";
    if (!book.author.empty())
        body += "<p>楼主：" + Escaped(book.author) + "</p>\n";
    // The source appears twice, as the link target and as its visible text, and is escaped both
    // times.
    if (!book.source.empty())
        body +=
            "<p><a href=\"" + Escaped(book.source) + "\">" + Escaped(book.source) + "</a></p>\n";
    return Document(book, book.title, body);
}

std::string Navigation(const EpubBook& book)
{
    // Lists the chapters only, in book order; the cover and title pages get no entry.
    std::string body = "<nav epub:type=\"toc\" id=\"toc\">\n<h1>目录</h1>\n<ol>\n";
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        body += "<li><a href=\"" + ChapterFile(i) + "\">" + Escaped(book.chapters[i].title) +
                "</a></li>\n";
    }
    body += "</ol>\n</nav>\n";
    return Document(book, "目录", body);
}

std::string Modified(std::time_t time)
{
    std::tm parts{};
    // Converts as UTC, so the text does not depend on the local time zone. A modified of 0 gives
    // "1970-01-01T00:00:00Z", 20 characters, well within the buffer.
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Writes the metadata, a manifest of every entry except mimetype and the container, and the spine
// in reading order.
std::string Package(const EpubBook& book)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                      "unique-identifier=\"book-id\" xml:lang=\"" +
                      Escaped(book.language) +
                      "\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                      "<dc:identifier id=\"book-id\">" +
                      Escaped(book.identifier) + "</dc:identifier>\n<dc:title>" +
                      Escaped(book.title) + "</dc:title>\n";
    if (!book.author.empty())
        out += "<dc:creator>" + Escaped(book.author) + "</dc:creator>\n";
    out += "<dc:language>" + Escaped(book.language) + "</dc:language>\n";
    if (!book.source.empty())
        out += "<dc:source>" + Escaped(book.source) + "</dc:source>\n";
    // Written in every case, even when modified is 0.
    out += "<meta property=\"dcterms:modified\">" + Modified(book.modified) + "</meta>\n";
    // Readers that predate the cover-image property look for this one.
    if (!book.cover.empty())
        out += "<meta name=\"cover\" content=\"cover-image\"/>\n";
    out += "</metadata>\n<manifest>\n"
           "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
           "properties=\"nav\"/>\n"
           "<item id=\"style\" href=\"style.css\" media-type=\"text/css\"/>\n"
           "<item id=\"title\" href=\"title.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    // "cover-image" is the id the cover meta above names, and "cover" is the id the spine refers
    // to below.
    if (!book.cover.empty())
        out += "<item id=\"cover-image\" href=\"cover.png\" media-type=\"image/png\" "
               "properties=\"cover-image\"/>\n"
               "<item id=\"cover\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        out += "<item id=\"chapter-" + std::to_string(i + 1) + "\" href=\"" + ChapterFile(i) +
               "\" media-type=\"application/xhtml+xml\"/>\n";
    }
    // Picture ids are numbered apart from chapter ids. The href is the picture name as given,
    // which equals the name Write stores under "EPUB/".
    for (std::size_t i = 0; i < book.pictures.size(); ++i) {
        out += "<item id=\"picture-" + std::to_string(i + 1) + "\" href=\"" +
               Escaped(book.pictures[i].name) + "\" media-type=\"" +
               Escaped(book.pictures[i].mediaType) + "\"/>\n";
    }
    out += "</manifest>\n<spine>\n";
    // Reading order is the cover page when present, then the title page, then the chapters. The
    // navigation document is in the manifest but not in the spine.
    if (!book.cover.empty())
        out += "<itemref idref=\"cover\"/>\n";
    out += "<itemref idref=\"title\"/>\n";
    for (std::size_t i = 0; i < book.chapters.size(); ++i)
        out += "<itemref idref=\"chapter-" + std::to_string(i + 1) + "\"/>\n";
    out += "</spine>\n</package>\n";
    return out;
}

} // namespace

bool EpubWriter::Write(const EpubBook& book, const std::string& path, std::string& error)
{
    // Refused before any archive work, so the path keeps what it held.
    if (book.chapters.empty()) {
        error = path + ": 没有可以写入电子书的页面";
        return false;
    }
    ZipWriter zip;
    // Entries carry the book's time rather than the time of writing, so an unchanged book does not
    // differ just by when it was written.
    zip.SetTime(book.modified);
    const auto text = ZipWriter::Method::Deflate;
    bool ok = zip.Open() &&
              // Readers find the type of the file in its first, uncompressed entry.
              zip.AddBytes("mimetype", "application/epub+zip", ZipWriter::Method::Store) &&
              zip.AddBytes("META-INF/container.xml", kContainer, text) &&
              zip.AddBytes("EPUB/package.opf", Package(book), text) &&
              zip.AddBytes("EPUB/nav.xhtml", Navigation(book), text) &&
              zip.AddBytes("EPUB/style.css", kStyle, text) &&
              zip.AddBytes("EPUB/title.xhtml", TitlePage(book), text);
    // The cover page and its picture are added together, and the PNG is stored uncompressed.
    if (ok && !book.cover.empty())
        ok = zip.AddBytes("EPUB/cover.xhtml", CoverPage(book), text) &&
             zip.AddBytes("EPUB/cover.png", book.cover, ZipWriter::Method::Store);
    for (std::size_t i = 0; ok && i < book.chapters.size(); ++i) {
        const EpubChapter& chapter = book.chapters[i];
        // Each chapter repeats its title as an h2 above its body; the title is escaped, the body
        // is not.
        const std::string body = "<h2>" + Escaped(chapter.title) + "</h2>\n" + chapter.body;
        ok = zip.AddBytes("EPUB/" + ChapterFile(i), Document(book, chapter.title, body), text);
    }
    // Pictures are compressed already. Read like every file of a saved
    // folder (the regular file itself, bounded), not by the archive
    // library, which would follow a link or wait on a FIFO.
    for (std::size_t i = 0; ok && i < book.pictures.size(); ++i) {
        std::string picture, why;
        // An unreadable picture ends the write at once, before anything is written. The message
        // names the book path and then the picture file with its reason.
        if (!ReadWholeFile(book.pictures[i].path, picture, why)) {
            error = path + ": " + why;
            return false;
        }
        ok = zip.AddBytes("EPUB/" + book.pictures[i].name, std::move(picture),
                          ZipWriter::Method::Store);
    }
    std::string bytes;
    // A false ok means an AddBytes call failed. That case and a failing Finish both report the
    // archive library's message, and only after both succeed is the path written as one whole
    // file.
    if (!ok || !zip.Finish(bytes)) {
        error = path + ": " + zip.Error();
        return false;
    }
    return WriteWholeFile(path, bytes, error);
}

} // namespace book
