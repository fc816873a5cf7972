#include "PageFuzzer.h"

#include "config/CGrabConfig.h"
#include "crawl/CCrawlEngine.h"
#include "crawl/CPageWalk.h"
#include "parse/COmbrelParse.h"
#include "platform/files/CFile.h"
#include "platform/files/Files.h"
#include "platform/mshtml/HtmlEngine.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char kPagePath[] = "/thread/page.shtml";

// The crawl thread's release of a processor at the end of a task.
struct ParserOwner {
    COmbrelParse* p = new COmbrelParse;
    ~ParserOwner()
    {
        p->ReleaseDocument();
        p->m_pConfig = nullptr;
        p->Release();
    }
};

bool IsWithin(const fs::path& inner, const fs::path& outer)
{
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty())
            continue; // a trailing separator
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

} // namespace

PageFuzzer::PageFuzzer()
{
    char pattern[] = "/tmp/skarrow-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    m_root = pattern;
    // The save folder sits two levels down, so that a path that climbs out
    // of it still lands inside the temporary folder, where CheckTree sees it.
    m_box = m_root / "box";
    m_save = m_box / "in" / "save";
    fs::create_directories(m_save);
    // The program's own folder with small stylesheets to copy.
    const fs::path prog = m_root / "prog";
    fs::create_directories(prog);
    for (const char* css : {"page4.css", "nav.css", "shangjia_css.css"})
        std::ofstream(prog / css) << "body{}\n";
    platform::SetModuleFileNameOverride(
        platform::FromPosixPath((prog / "skarrow").string()).c_str());
    m_engine = std::make_unique<CCrawlEngine>();
    if (!m_engine->Ready())
        throw std::runtime_error("no HTML document factory");
}

PageFuzzer::~PageFuzzer()
{
    m_engine.reset();
    platform::SetModuleFileNameOverride(nullptr);
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

std::string PageFuzzer::Run(const std::uint8_t* data, std::size_t size)
{
    // Served without a charset, so that the page's own bytes decide it.
    m_server.Serve(kPagePath, std::string(reinterpret_cast<const char*>(data), size), "text/html");
    // Settings beyond the two filters come from the bytes, so that the
    // fuzzer reaches every combination.
    std::uint8_t control = 0;
    for (std::size_t i = 0; i < size; ++i)
        control = static_cast<std::uint8_t>(control * 31 + data[i]);
    for (bool text : {false, true}) {
        std::string why = RunMode(text, control);
        if (!why.empty())
            return (text ? "text mode: " : "HTML mode: ") + why;
    }
    return std::string();
}

std::string PageFuzzer::RunMode(bool text, std::uint8_t control)
{
    std::error_code error;
    fs::remove_all(m_box, error);
    fs::create_directories(m_save, error);
    if (error)
        return "cannot renew the save folder";

    CGrabConfig config;
    config.m_strSaveDir = platform::FromPosixPath(m_save.string()).c_str();
    config.m_bOnlyLz = true;
    config.m_bWordsFilter = true;
    config.m_nMinText = control >> 3;
    config.m_bCreateDir = (control & 1) != 0;
    config.m_bSkipWithoutLz = (control & 4) != 0;
    config.m_bDwImage = true;
    config.m_bLocalStyle = true;
    config.m_bOnlyText = text;

    std::string why;
    {
        ParserOwner parser;
        parser.p->m_pConfig = &config;
        // The page's address on the loopback server: the crawl loads web
        // pages only.
        const CString address = m_server.Url(kPagePath).c_str();
        CPageWalk walk(*parser.p, m_engine->Factory(), address, (control & 2) != 0);
        // Up to three loads of the crawl's walk, as a task that starts
        // beyond page 1 with only the starter's posts wanted makes them (the
        // page, the first page, the page again); here every load gets the
        // same bytes.
        for (int load = 0; load < 3 && why.empty(); ++load) {
            const CPageWalk::Load loaded = walk.LoadPage();
            if (loaded == CPageWalk::Load::EngineFailed)
                return "CreateDocument failed";
            if (!parser.p->m_strOutPath.IsEmpty())
                why = CheckInside("page file", parser.p->m_strOutPath.str());
            if (why.empty() && !parser.p->m_strOutDir.IsEmpty())
                why = CheckInside("output folder", parser.p->m_strOutDir.str());
            if (loaded != CPageWalk::Load::Processed)
                break;
            // The crawl's picture step, with a stand-in for the download
            // that writes where the downloader would.
            walk.TakePictures([&](const CString&, const CString& local) {
                if (!why.empty() || local.IsEmpty())
                    return;
                why = CheckInside("picture", local.str());
                if (why.empty()) {
                    CFile file;
                    if (file.Open(local, CFile::modeCreate | CFile::modeWrite))
                        file.Write("GIF89a", 6);
                }
            });
            // Only the detour is followed: with the same bytes every time, a
            // next link would only save the page again under a further name.
            const bool detourStep = parser.p->m_bDetour || walk.OnDetourPage();
            if (!walk.Advance() || !detourStep)
                break;
            walk.SetAddress(address);
        }
    }
    if (why.empty())
        why = CheckTree();
    if (why.empty() && platform::HtmlEngineLiveObjects() != 0)
        why = std::to_string(platform::HtmlEngineLiveObjects()) + " engine objects left alive";
    return why;
}

std::string PageFuzzer::CheckInside(const char* what, const std::string& ansiPath) const
{
    const fs::path path = fs::path(platform::ToPosixPath(ansiPath.c_str())).lexically_normal();
    if (path.is_absolute() && IsWithin(path, m_save))
        return std::string();
    return std::string(what) + " outside the save folder: " + path.string();
}

std::string PageFuzzer::CheckTree() const
{
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(m_box, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        if (!IsWithin(path, m_save) && !IsWithin(m_save, path))
            return "made outside the save folder: " + path.string();
    }
    for (const auto& entry : fs::directory_iterator(m_root, error)) {
        const std::string name = entry.path().filename().string();
        if (name != "box" && name != "prog" && name != "page.html")
            return "made outside the save folder: " + entry.path().string();
    }
    return std::string();
}
