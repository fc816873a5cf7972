// A small Ombrel forum on 127.0.0.1 for crawl tests: thread pages written
// the way the forum writes them (GBK, navigation block with 首页 / 下一页 /
// current page / 共 N 页, a "firstAuthor" line, posts in "pContentDiv"),
// pictures, and the awkward cases a crawl meets: missing and redirected
// pictures, duplicates, a page that is no thread page, stalled routes and a
// port where nothing listens.
//
// Texts given here are UTF-8, like every narrow literal; a GBK page carries
// them as GBK (GB18030) bytes, as the forum serves them.
#pragma once

#include "support/LoopbackServer.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class FixtureForum {
public:
    enum class PictureKind {
        Ok,       // served: "/img/<name>" answers PictureBytes(name)
        Missing,  // 404
        Redirect, // 302 to "/img/moved/<name>", which answers PictureBytes(name)
        Stalled,  // the request is read and never answered
    };
    struct Picture {
        std::string name; // last component of the address
        PictureKind kind = PictureKind::Ok;
    };

    struct Thread {
        std::string id = "5120";
        std::string title = "江南旧梦：外婆的小镇";
        std::string board = "闲聊茶馆";
        int pages = 1;
        std::string starter = "听雨轩";
        // Pictures in the starter's post of a page (by page number).
        std::map<int, std::vector<Picture>> pictures;
        // Later pages on which the starter did not post.
        std::set<int> pagesWithoutStarter;
        // Pages whose request is read and never answered.
        std::set<int> stalledPages;
        // Added to the starter's post on every page (a GBK page carries
        // characters outside GBK as four-byte GB18030 sequences).
        std::string starterText;
        // Pages served as UTF-8 whose charset comes only from the HTTP
        // header (no <META> declaration); GBK pages declaring gb2312 else.
        bool utf8Pages = false;
    };

    // Listens on a free port of 127.0.0.1 unless given one.
    explicit FixtureForum(int port = 0);
    FixtureForum(const FixtureForum&) = delete;
    FixtureForum& operator=(const FixtureForum&) = delete;
    ~FixtureForum();

    // Serves every page of the thread and its pictures.
    void AddThread(const Thread& thread);

    // "/thread/<id>.shtml" for page 1, "/thread/<id>-<page>.shtml" after.
    static std::string PagePath(const std::string& id, int page);
    std::string PageUrl(const std::string& id, int page) const;
    std::string PictureUrl(const std::string& name) const;
    // A board list page of the forum: a page, but no thread page.
    std::string NotThreadUrl() const;
    // An address the forum does not know (404).
    std::string MissingUrl() const;
    // A page whose request is read and never answered.
    std::string StalledUrl() const;
    // An address on a port of 127.0.0.1 where nothing listens.
    static std::string RefusedUrl(const std::string& path = "/thread/1.shtml");
    std::string Url(const std::string& path) const { return m_server.Url(path); }

    // The page's markup (UTF-8) for a given address base
    // ("http://127.0.0.1:<port>"), and the page as served: its GBK bytes
    // (UTF-8 with utf8Pages). A test that edits a page edits the markup and
    // serves Served(thread, markup).
    static std::string PageMarkup(const Thread& thread, int page, const std::string& base);
    static std::string Served(const Thread& thread, const std::string& markup);
    static std::string PageHtml(const Thread& thread, int page, const std::string& base)
    {
        return Served(thread, PageMarkup(thread, page, base));
    }
    // The bytes of a served picture.
    static std::string PictureBytes(const std::string& name);
    // Marker text (ASCII) in the starter's post and in the first other post
    // of a page, for checks on the written files.
    static std::string StarterMarker(int page);
    static std::string OtherMarker(int page);

    int RequestCount(const std::string& path) const { return m_server.RequestCount(path); }
    LoopbackServer& Server() { return m_server; }

private:
    LoopbackServer m_server;
};
