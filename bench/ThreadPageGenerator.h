// Pages of one long forum thread, written the way the forum writes them
// (GBK, the head with its three stylesheet links, the content guide, the
// title block, navigation blocks above and below the posts, a "firstAuthor"
// line and about thirty posts in "pContentDiv"), with a few pictures in the
// thread starter's posts. Deterministic: the same options give the same
// bytes, so every benchmark run crawls the same thread.
//
// Every text a page holds comes from narrow literals (UTF-8), encoded into
// GBK when the page is made; addresses are ASCII.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class ThreadPageGenerator {
public:
    struct Options {
        std::string id = "5120"; // thread number in the page addresses
        int pages = 1;
        int postsPerPage = 30;   // the "firstAuthor" post included
        int picturesPerPage = 3; // saved pictures (standing directly in a post)
        std::size_t pictureBytes = 24 * 1024;
    };

    // base: "http://127.0.0.1:<port>", the forum the pages point at.
    ThreadPageGenerator(Options options, std::string base);

    const Options& options() const { return m_options; }

    // "/thread/<id>.shtml" for page 1, "/thread/<id>-<page>.shtml" after.
    std::string PagePath(int page) const;
    std::string PageUrl(int page) const { return m_base + PagePath(page); }

    // The page as served (GBK bytes). page from 1 to options().pages.
    std::string Page(int page) const;

    // Paths of the pictures a crawl saves from a page, in document order:
    // those standing directly in a post. A thumbnail inside a link, which
    // is never saved, is not among them.
    std::vector<std::string> SavedPicturePaths(int page) const;
    // The bytes served for a picture path (a JPEG-like header, then filler).
    std::string PictureBytes(const std::string& path) const;

private:
    std::string AuthorLine(const std::string& author, int page, int post, bool first) const;
    std::string NavBlock(int page, bool top) const;
    std::string PostBody(int page, int post, bool starter,
                         std::vector<std::string>& pictures) const;

    Options m_options;
    std::string m_base;
};
