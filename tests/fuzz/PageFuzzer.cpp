#include "PageFuzzer.h"

#include "core/forum/ReadPage.h"
#include "core/save/PageWriter.h"
#include "core/settings/CGrabConfig.h"
#include "platform/codec/HtmlCharsetSniffer.h"
#include "platform/dom/DomBuilder.h"
#include "platform/files/CFile.h"
#include "platform/files/Files.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The address the page is read as coming from.
const char16_t kPageAddress[] = u"http://bbs.ombrel.example/thread/page.shtml";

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
    platform::SetModuleFileNameOverride((prog / "skarrow").string().c_str());
}

PageFuzzer::~PageFuzzer()
{
    platform::SetModuleFileNameOverride(nullptr);
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

std::string PageFuzzer::Run(const std::uint8_t* data, std::size_t size)
{
    // Decoded without a header charset, so that the page's own bytes decide it.
    m_text =
        HtmlCharsetSniffer::Decode(std::string_view(reinterpret_cast<const char*>(data), size), "");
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
    config.m_strSaveDir = m_save.string().c_str();
    config.m_bOnlyLz = true;
    config.m_bWordsFilter = true;
    config.m_nMinText = control >> 3;
    config.m_bCreateDir = (control & 1) != 0;
    config.m_bSkipWithoutLz = (control & 4) != 0;
    config.m_bDwImage = true;
    config.m_bLocalStyle = true;
    config.m_bOnlyText = text;

    std::string why;
    PageWriter writer(config);
    const forum::ReadSettings settings = writer.ReadSettings();
    forum::ReadContext context;
    if ((control & 2) != 0) {
        // A starter the task already knows, as a later page sees it; else it
        // is learned from the page's own first post.
        DomTree first(DomBuilder::Parse(m_text), kPageAddress);
        context.starter = forum::ReadFirstAuthor(first, settings, {}).starter;
    }
    // The writer changes the tree it writes: a fresh one for the page.
    DomTree tree(DomBuilder::Parse(m_text), kPageAddress);
    const forum::ForumPage page = forum::ReadPage(tree, settings, context);
    const int number = page.nav.current.value_or(1);
    const SavedPage saved = writer.Write(page, number, page.nav.current.has_value());
    if (!saved.path.empty())
        why = CheckInside("page file", saved.path);
    if (why.empty() && !saved.folder.empty())
        why = CheckInside("output folder", saved.folder);
    // The crawl's picture step, with a stand-in for the download that writes
    // where the downloader would.
    if (why.empty() && saved.result == 0 && !saved.pictures.empty()) {
        writer.CreatePictureFolder();
        for (const std::string& address : saved.pictures) {
            const std::string local = writer.PictureTarget(address);
            if (local.empty())
                continue;
            why = CheckInside("picture", local);
            if (!why.empty())
                break;
            CFile file;
            if (file.Open(local.c_str(), CFile::modeCreate | CFile::modeWrite))
                file.Write("GIF89a", 6);
        }
    }
    if (why.empty())
        why = CheckTree();
    return why;
}

std::string PageFuzzer::CheckInside(const char* what, const std::string& written) const
{
    const fs::path path = fs::path(platform::ToPosixPath(written.c_str())).lexically_normal();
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
