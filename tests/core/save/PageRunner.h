// Drives thread pages through the crawl's own page step (load, read, write),
// with pages served from a loopback server.
// Pages are served as the forum serves them, GBK bytes; paths given to the
// crawl are UTF-8 with '/'.
#pragma once

#include "core/crawl/ThreadWalk.h"
#include "core/settings/CGrabConfig.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One load as the crawl thread sees it afterwards.
struct LoadRecord {
    std::string url;
    bool processed = false;
    int curPage = 0;
    int lastPage = 0;
    int result = 0;
    int starterPosts = 0;
    bool detour = false;
    std::string outPath; // as the writer named it
    std::vector<std::string> pictures;
};

// One task: its page writer and, from its first load on, its walk.
class PageTask {
    CGrabConfig m_defaults; // the writer's settings until a load gives the run's

public:
    PageTask() : writer(m_defaults) {}
    PageTask(const PageTask&) = delete;
    PageTask& operator=(const PageTask&) = delete;

    PageWriter writer;
    std::unique_ptr<ThreadWalk> walk;
    // The starter the task knows before its first load (a record's).
    std::string starter;

    const ThreadWalk::Thread& Thread() const { return walk->ThreadState(); }
    const SavedPage& Saved() const { return walk->Saved(); }
};

class PageRunner {
public:
    PageRunner();
    ~PageRunner();

    LoopbackServer& Server() { return m_server; }
    // "http://127.0.0.1:<port>/pages/" + name.
    std::string PageUrl(const std::string& name) const;
    // Serves GBK bytes as a page under /pages/.
    void ServePage(const std::string& name, const std::string& gbk);

    // The settings of a run saving into SaveDir() (stylesheets on, pictures
    // on, HTML).
    CGrabConfig& Config() { return m_config; }
    // Save folder: <temp>/out, as a path of the program's ('/').
    std::string SaveDirText() const;
    std::filesystem::path SaveDir() const { return m_temp.path() / "out"; }
    // The program's own folder (where the stylesheets lie), <temp>/prog.
    std::filesystem::path ProgramDir() const { return m_temp.path() / "prog"; }

    // One load of url through the crawl's page step and what the crawl
    // thread reads afterwards; the picture step "downloads" the pictures
    // from the fixture folder.
    LoadRecord LoadAndCollect(PageTask& task, const std::string& url, bool firstLoad);
    // The crawl's walk of one task: follows the detour and the next links
    // until there is none, a link leads back, or a load fails (at most
    // maxLoads loads).
    std::vector<LoadRecord> Crawl(PageTask& task, const std::string& startUrl, int maxLoads = 10);

private:
    // One page of walk with settings Config(): load, record, pictures.
    LoadRecord Step(PageTask& task);

    TempDir m_temp;
    LoopbackServer m_server;
    CGrabConfig m_config;
};

// Fixture helpers.
std::filesystem::path FixturePath(const std::string& relative);
std::string ReadFixture(const std::string& relative);
// frame.html (GBK, as the forum serves it) with its @NAME@ markers replaced
// by the GBK bytes of the values (UTF-8).
std::string FramePage(const std::map<std::string, std::string>& parts);
// Every file under dir: relative path (UTF-8, "/") -> bytes.
std::map<std::string, std::string> FilesUnder(const std::filesystem::path& dir);
// A path of the program's ('/', or an old '\\') -> file-system path.
std::filesystem::path DiskPath(const std::string& path);
