#include "core/book/ThreadBook.h"

#include "core/book/SavedPageReader.h"
#include "core/book/XhtmlConverter.h"
#include "core/book/XmlText.h"
#include "platform/files/RegularFile.h"
#include "platform/image/CoverPicture.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/net/Url.h"
#include "platform/text/CodePage.h"
#include "platform/uuid/NameUuid.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace book {

namespace {

// A saved src as a path inside the thread's folder ("image\1.jpg" and
// "image/1.jpg" alike); empty for a web address, an absolute path or one
// that climbs out of the folder, which a book never takes from disk.
std::string InsideFolder(std::u16string_view src)
{
    std::string path = codepage::WideToUtf8(src);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    if (path.empty() || path.front() == '/' || path.find(':') != std::string::npos)
        return {};
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view part(path.data() + start, end - start);
        if (part.empty() || part == "." || part == "..")
            return {};
        start = end + 1;
    }
    return path;
}

std::string Extension(const std::string& mediaType)
{
    if (mediaType == "image/png")
        return ".png";
    if (mediaType == "image/gif")
        return ".gif";
    return ".jpg";
}

// Pictures of the book, each file once, named in the order first shown.
class PictureShelf {
public:
    PictureShelf(const SavedThread& thread, EpubBook& book) : m_thread(thread), m_book(book) {}

    std::u16string Place(std::u16string_view src)
    {
        const std::string relative = InsideFolder(src);
        if (relative.empty())
            return {};
        const std::string path = m_thread.PathOf(relative);
        if (auto known = m_names.find(path); known != m_names.end())
            return known->second;
        std::u16string& name = m_names[path];
        // Only a regular file in the folder, no link (to a private
        // picture elsewhere), FIFO or device, and none the book could not
        // hold.
        platform::UniqueFd in(platform::OpenRegularFile(path));
        struct stat info {};
        if (in.get() < 0 || ::fstat(in.get(), &info) != 0 ||
            static_cast<unsigned long long>(info.st_size) > platform::kMaxSavedFileBytes)
            return name;
        char head[16] = {};
        const ssize_t got = ::read(in.get(), head, sizeof head);
        const std::string type = ThreadBook::PictureType(
            std::string_view(head, got > 0 ? static_cast<std::size_t>(got) : 0));
        if (type.empty())
            return name;
        EpubPicture picture;
        picture.name = "images/" + std::to_string(m_book.pictures.size() + 1) + Extension(type);
        picture.path = path;
        picture.mediaType = type;
        name = codepage::Utf8ToWide(picture.name);
        m_book.pictures.push_back(std::move(picture));
        return name;
    }

private:
    const SavedThread& m_thread;
    EpubBook& m_book;
    std::map<std::string, std::u16string> m_names;
};

// The forum shows its times in China Standard Time (UTC+8).
constexpr std::time_t kForumUtcOffset = 8 * 3600;
// The book's date when no page shows one: fixed, so that the same pages
// still give the same book.
constexpr std::time_t kNoDate = 946684800; // 2000-01-01T00:00:00Z

// A post's date as the forum shows it ("2010-11-05 08:01:00", seconds
// optional) as a time; 0 when it is no such date.
std::time_t PostTime(const std::string& date)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(date.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &year, &month, &day, &hour, &minute,
                    &second) < 5 ||
        year < 1990 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60)
        return 0;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return timegm(&parts) - kForumUtcOffset;
}

// The cover picture's size: the 1:1.6 of an e-reader's screen, large
// enough for its library view and for a tablet.
constexpr int kCoverWidth = 1600;
constexpr int kCoverHeight = 2560;

// The day of a date as the forum shows it ("2011-03-16 09:15:00" ->
// "2011-03-16"); empty when it is no such date.
std::string DayOf(const std::string& date)
{
    const std::u16string wide = codepage::Utf8ToWide(date);
    const std::size_t length = ForumDateLength(wide);
    if (length == 0)
        return {};
    return codepage::WideToUtf8(std::u16string_view(wide).substr(0, wide.find(u' ')));
}

// The host of a web address ("http://www.ombrel.example/post-1.shtml" ->
// "www.ombrel.example"): a link text that fits a small screen.
std::string HostOf(const std::string& address)
{
    const std::size_t scheme = address.find("://");
    const std::size_t from = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t to = address.find_first_of("/?#", from);
    std::string host = address.substr(from, to == std::string::npos ? to : to - from);
    if (const std::size_t at = host.rfind('@'); at != std::string::npos)
        host.erase(0, at + 1); // never show a name and password given in the address
    return host;
}

// What the book's title page says beside the title: the facts a reader
// looks for in a library, one line each.
struct TitleFacts {
    std::string firstPost, lastPost; // as the forum shows them
    std::string saved;               // the latest save of a page
    std::size_t pages = 0;
};

std::string TitlePageBody(const EpubBook& book, const SavedThread& thread, const TitleFacts& facts)
{
    std::string body = "<div class=\"titlepage\">\n<h1>" + XmlEscapedUtf8(book.title) + "</h1>\n";
    if (!book.author.empty())
        body += "<p class=\"starter\">楼主：" + XmlEscapedUtf8(book.author) + "</p>\n";
    body += "<div class=\"facts\">\n";
    if (!thread.board.empty())
        body += "<p>版块：" + XmlEscapedUtf8(thread.board) + "</p>\n";
    body += "<p>已保存 " + std::to_string(facts.pages) + " 页</p>\n";
    const std::string first = DayOf(facts.firstPost);
    const std::string last = DayOf(facts.lastPost);
    if (!first.empty())
        body += "<p>首帖：" + first + "</p>\n";
    if (!last.empty())
        body += "<p>末帖：" + last + "</p>\n";
    if (const std::string saved = DayOf(facts.saved); !saved.empty())
        body += "<p>保存于：" + saved + "</p>\n";
    // The address comes from the thread's record, which anyone can edit:
    // only a web address is linked, never a javascript: or local one.
    if (platform::Url::IsWebAddress(codepage::Utf8ToWide(thread.address)))
        body += "<p>原帖：<a href=\"" + XmlEscapedUtf8(thread.address) + "\">" +
                XmlEscapedUtf8(HostOf(thread.address)) + "</a></p>\n";
    body += "</div>\n</div>\n";
    return body;
}

} // namespace

std::string ThreadBook::ChapterTitle(int number, const std::string& firstPostDate)
{
    std::string title = "第 " + std::to_string(number) + " 页";
    if (const std::string day = DayOf(firstPostDate); !day.empty())
        title += " · " + day;
    return title;
}

std::string ThreadBook::PictureType(std::string_view head)
{
    if (head.substr(0, 3) == "\xFF\xD8\xFF")
        return "image/jpeg";
    if (head.substr(0, 8) == "\x89PNG\r\n\x1A\n")
        return "image/png";
    if (head.substr(0, 6) == "GIF87a" || head.substr(0, 6) == "GIF89a")
        return "image/gif";
    return {};
}

bool ThreadBook::Build(const SavedThread& thread, EpubBook& book, std::string& error)
{
    book = EpubBook();
    book.title = !thread.title.empty()  ? thread.title
                 : !thread.stem.empty() ? thread.stem
                                        : std::string("无标题"); // a book must have a title
    book.author = thread.starter;
    book.source = thread.address;
    book.identifier =
        "urn:uuid:" + platform::UrlUuid(thread.address.empty() ? thread.title : thread.address);
    PictureShelf shelf(thread, book);
    const XhtmlConverter converter([&shelf](std::u16string_view src) { return shelf.Place(src); });
    TitleFacts facts;
    facts.pages = thread.pages.size();
    for (std::size_t i = 0; i < thread.pages.size(); ++i) {
        const SavedPage& page = thread.pages[i];
        facts.saved = std::max(facts.saved, page.saved);
        const std::string path = thread.PathOf(page.file);
        SavedPageReader reader;
        std::string ignored;
        if (!reader.Read(path, thread.text, ignored))
            continue;
        // A page that kept no post (only the starter's posts kept, and he
        // wrote none there) is no chapter: it would hold only its heading.
        if (!reader.HasPosts())
            continue;
        const std::string date = !page.firstPostDate.empty()
                                     ? page.firstPostDate
                                     : codepage::WideToUtf8(reader.FirstDate());
        EpubChapter chapter;
        const int number = page.number > 0 ? page.number : static_cast<int>(i + 1);
        chapter.title = ChapterTitle(number, date);
        chapter.body = codepage::WideToUtf8(reader.ChapterXhtml(converter));
        book.chapters.push_back(std::move(chapter));
        if (facts.firstPost.empty())
            facts.firstPost = date;
        if (!reader.LastDate().empty())
            facts.lastPost = codepage::WideToUtf8(reader.LastDate());
        // Dated by what it holds, never by when its files were written: the
        // latest first post of its pages.
        book.modified = std::max(book.modified, PostTime(date));
    }
    if (book.modified == 0)
        book.modified = kNoDate;
    if (book.chapters.empty()) {
        error = thread.PathOf(thread.BookFile()) + ": 没有找到已保存的帖子";
        return false;
    }
    book.titlePage = TitlePageBody(book, thread, facts);
    // A book without its cover is still a book: a cover that cannot be
    // drawn (no font, no platform) is left out.
    std::string why;
    platform::RenderCoverPng({book.title, book.author}, kCoverWidth, kCoverHeight, book.cover, why);
    return true;
}

bool ThreadBook::Write(const SavedThread& thread, std::string& error)
{
    EpubBook book;
    if (!Build(thread, book, error))
        return false;
    return EpubWriter::Write(book, thread.PathOf(thread.BookFile()), error);
}

} // namespace book
