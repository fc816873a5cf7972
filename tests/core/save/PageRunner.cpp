/*
 * Test harness for thread pages. It serves the fixture pages and pictures from a loopback server
 * and copies the stylesheets into a temporary program folder, which it also sets as the program's
 * file name. Step runs one ThreadWalk load, copies its state into a LoadRecord, and then stands in
 * for picture downloads by copying the fixture files. LoadAndCollect builds the walk on its first
 * call and reuses it after that. Crawl steps until a load fails, the result is nonzero, or Advance
 * finds no next page. The destructor clears the file name it set.
 */
#include "PageRunner.h"

#include "platform/files/Files.h"
#include "support/GbkText.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// These are copied from the resource folder into ProgramDir, so that local-style saving finds them
// beside the program.
const char* const kStylesheets[] = {"page4.css", "nav.css", "shangjia_css.css"};

} // namespace

std::filesystem::path FixturePath(const std::string& relative)
{
    return std::filesystem::path(SKARROW_TEST_FIXTURES) / "parse" / relative;
}

std::string ReadFixture(const std::string& relative)
{
    std::filesystem::path p = FixturePath(relative);
    if (!std::filesystem::exists(p))
        throw std::runtime_error("missing fixture " + p.string());
    return ReadFileBytes(p);
}

std::string FramePage(const std::map<std::string, std::string>& parts)
{
    // Default values for every marker. Entries in parts replace these or add new keys. An added
    // key that frame.html lacks makes the marker search below throw.
    std::map<std::string, std::string> all = {
        {"TITLE", "测试帖_Ombrel社区"},
        {"LINKS", "<LINK href=\"http://static.ombrel.example/css/nav.css\" rel=stylesheet>\n"
                  "<LINK href=\"http://static.ombrel.example/css/page4.css\" rel=stylesheet>\n"
                  "<LINK href=\"http://static.ombrel.example/css/shangjia_css.css\" "
                  "rel=stylesheet>"},
        {"GUIDE", "<DIV id=adsp_content_guide>Ombrel社区 &gt; 测试帖</DIV>"},
        {"NAV", ""},
        {"FIRST", "<TABLE id=firstAuthor><TR><TD>作者：甲　回复日期：2010-11-01</TD></TR></TABLE>"},
        {"POSTS", "<DIV class=post>正文</DIV>"},
    };
    for (const auto& [key, value] : parts)
        all[key] = value;
    std::string page = ReadFixture("pages/frame.html");
    // Only the first occurrence of each marker is replaced, and each value is converted to GBK
    // just before it is inserted.
    for (const auto& [key, value] : all) {
        std::string marker = "@" + key + "@";
        std::size_t at = page.find(marker);
        if (at == std::string::npos)
            throw std::runtime_error("frame.html lacks " + marker);
        page.replace(at, marker.size(), Gbk(value));
    }
    return page;
}

std::map<std::string, std::string> FilesUnder(const std::filesystem::path& dir)
{
    std::map<std::string, std::string> files;
    // A missing folder gives an empty map instead of an iterator exception.
    if (!std::filesystem::exists(dir))
        return files;
    // Keys are relative paths with '/', for example dir/a/old.png becomes "a/old.png". Folders
    // themselves are skipped.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), dir).generic_string()] =
                ReadFileBytes(entry.path());
    }
    return files;
}

std::filesystem::path DiskPath(const std::string& path)
{
    return std::filesystem::path(platform::ToPosixPath(path.c_str()));
}

PageRunner::PageRunner()
{
    std::filesystem::create_directories(SaveDir());
    std::filesystem::create_directories(ProgramDir());
    for (const char* css : kStylesheets)
        std::filesystem::copy_file(std::filesystem::path(SKARROW_RES_DIR) / css,
                                   ProgramDir() / css);
    // This makes the program's own path resolve to ProgramDir/skarrow. The destructor resets it to
    // nullptr, so only one PageRunner should set it at a time.
    platform::SetModuleFileNameOverride((ProgramDir() / "skarrow").c_str());

    m_config.m_strSaveDir = SaveDirText().c_str();
    m_config.m_bOnlyLz = false;
    m_config.m_bDwImage = true;
    m_config.m_bLocalStyle = true;
    m_config.m_bOnlyText = false;
    m_config.m_bCreateDir = false;
    m_config.m_bSkipWithoutLz = false;
    m_config.m_bWordsFilter = false;
    m_config.m_nMinText = 0;

    // The fixture thread and its pictures.
    for (const char* page : {"t1.html", "t2.html", "t3.html"})
        ServePage(page, ReadFixture(std::string("pages/") + page));
    for (const char* picture :
         {"river.png", "gate.png", "gate-big.png", "a/old.png", "b/old.png", "bridge.png"}) {
        m_server.Serve(std::string("/pages/img/") + picture,
                       ReadFixture(std::string("pages/img/") + picture), "image/png");
    }
}

PageRunner::~PageRunner()
{
    platform::SetModuleFileNameOverride(nullptr);
}

std::string PageRunner::PageUrl(const std::string& name) const
{
    return m_server.Url("/pages/" + name);
}

void PageRunner::ServePage(const std::string& name, const std::string& gbk)
{
    m_server.Serve("/pages/" + name, gbk, "text/html");
}

std::string PageRunner::SaveDirText() const
{
    return SaveDir().string();
}

LoadRecord PageRunner::Step(PageTask& task)
{
    // The settings are applied again on every step, so changes made to Config() between loads take
    // effect.
    task.writer.SetSettings(m_config);
    ThreadWalk& walk = *task.walk;
    LoadRecord r;
    r.url = walk.Address();
    const ThreadWalk::Load loaded = walk.LoadPage();
    r.processed = loaded == ThreadWalk::Load::Processed;
    // This uses EXPECT rather than ASSERT, so a failed load is still recorded and returned to the
    // caller.
    EXPECT_TRUE(r.processed) << "page not processed: " << r.url;
    r.curPage = walk.ThreadState().currentPage;
    r.lastPage = walk.ThreadState().lastPage;
    r.result = walk.Saved().result;
    r.starterPosts = walk.ThreadState().starterPosts;
    r.detour = walk.DetourNext();
    r.outPath = walk.Saved().path;
    r.pictures = walk.Saved().pictures;

    // The crawl's picture step; the downloads are taken from the fixture
    // folder.
    const std::string prefix = m_server.Url("/pages/");
    walk.TakePictures([&](const std::string& url, const std::string& target) {
        if (url.rfind(prefix, 0) != 0 || target.empty())
            return;
        std::filesystem::path source = FixturePath("pages/" + url.substr(prefix.size()));
        std::filesystem::path to = DiskPath(target);
        // The copy happens only when the fixture exists and the target's folder already exists;
        // otherwise the picture is skipped without any error.
        if (std::filesystem::is_regular_file(source) &&
            std::filesystem::is_directory(to.parent_path()))
            WriteFileBytes(to, ReadFileBytes(source));
    });
    return r;
}

LoadRecord PageRunner::LoadAndCollect(PageTask& task, const std::string& url, bool firstLoad)
{
    // The first call creates the walk with a default stop_token and firstLoad. Later calls only
    // change the address, so firstLoad is ignored for them.
    if (!task.walk)
        task.walk = std::make_unique<ThreadWalk>(task.writer, url, task.starter, std::stop_token(),
                                                 firstLoad);
    else
        task.walk->SetAddress(url);
    return Step(task);
}

std::vector<LoadRecord> PageRunner::Crawl(PageTask& task, const std::string& startUrl, int maxLoads)
{
    std::vector<LoadRecord> loads;
    // Any walk left from an earlier LoadAndCollect or Crawl is replaced.
    task.walk = std::make_unique<ThreadWalk>(task.writer, startUrl, task.starter);
    for (int n = 0; n < maxLoads; ++n) {
        loads.push_back(Step(task));
        // The load that ends the walk is still in loads. When maxLoads is 0 or less, the result is
        // empty.
        if (!loads.back().processed || loads.back().result != 0 || !task.walk->Advance())
            break;
    }
    return loads;
}
