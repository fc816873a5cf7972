// Pictures of the kept posts and the stylesheet copies.
#include "PageRunner.h"

#include "platform/files/Files.h"
#include "support/DebugCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The folder a POSIX path lies in after "." and ".." are resolved.
bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    // Both paths are normalized only lexically, so "a/../b" is resolved as text and nothing on
    // disk, such as a symlink, is consulted.
    std::filesystem::path p = path.lexically_normal();
    std::filesystem::path f = folder.lexically_normal();
    auto rel = p.lexically_relative(f);
    // An empty result means no relative path could be formed, a leading ".." means the path climbs
    // out, and "." means it is the folder itself; only a path strictly below the folder passes.
    // For example, "/tmp/out/image/x.jpg" against "/tmp/out/image" gives "x.jpg" (true), while
    // "/tmp/out/image/../a" normalizes to "/tmp/out/a" and gives "../a" (false).
    return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

// One picture address with the name expected in the page's src and the path expected on disk.
struct LocalCase {
    const char* label;
    const char* url;
    const char* src;    // relative name written into the page
    // The target is appended to the folder string as it stands, so it begins with a slash.
    const char* target; // after the output folder; "" when there is none
};

// PictureSrc and PictureFile must agree on one file name: the page side is percent-escaped, so
// "a%20b.jpg" becomes "a%2520b.jpg" and "?" becomes "%3F", while the disk side keeps the raw
// characters.
TEST(PictureLocalPath, NamesAFileInsideTheImageFolder)
{
    // Rows cover a name-less address, query and fragment parts after the last slash, "." and ".."
    // names replaced by underscores, backslashes flattened to "_", and a multibyte UTF-8 name left
    // whole.
    const LocalCase cases[] = {
        {"plain", "http://img.example/photo/bridge.jpg", "image/bridge.jpg", "/image/bridge.jpg"},
        {"no slash", "bridge.jpg", "", ""},
        // No name, no file to write: the picture is not fetched.
        {"ends with a slash", "http://img.example/photo/", "image/", ""},
        {"query kept in the file, escaped in the page", "http://img.example/show.php?id=5",
         "image/show.php%3Fid=5", "/image/show.php?id=5"},
        {"escapes kept in the file, escaped in the page", "http://img.example/a%20b.jpg",
         "image/a%2520b.jpg", "/image/a%20b.jpg"},
        {"fragment", "http://img.example/p/x.jpg#top", "image/x.jpg%23top", "/image/x.jpg#top"},
        {"dot dot after the last slash", "http://img.example/show?/..", "image/__", "/image/__"},
        {"dot after the last slash", "http://img.example/show?/.", "image/_", "/image/_"},
        {"backslashes climb no more", "x-img://h/..\\..\\evil.html", "image/.._.._evil.html",
         "/image/.._.._evil.html"},
        {"backslash in a query", "http://img.example/p?x=/a\\..\\..\\b", "image/a_.._.._b",
         "/image/a_.._.._b"},
        {"trail byte 0x5C is no backslash", "http://img.example/誠.jpg", "image/誠.jpg",
         "/image/誠.jpg"},
    };
    const std::string folder = "/tmp/out";
    for (const LocalCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The first argument is passed as nullptr throughout.
        EXPECT_EQ(PictureSrc(nullptr, c.url), c.src);
        const std::string full = PictureFile(nullptr, folder, c.url);
        // An empty target expects an empty path; otherwise the folder plus the target, e.g.
        // "/tmp/out" + "/image/bridge.jpg".
        EXPECT_EQ(full, *c.target ? folder + c.target : std::string());
        // Empty results and a bare folder path ending in "/" are skipped, since the latter's
        // parent would not be the image folder.
        if (!full.empty() && full != folder + "/image/") {
            std::filesystem::path p(platform::ToPosixPath(full.c_str()));
            EXPECT_TRUE(Inside(p, "/tmp/out/image")) << p;
            // The parent must equal the image folder exactly, so a name like ".._.._evil.html"
            // lands directly in it and not in some other folder.
            EXPECT_EQ(p.parent_path().lexically_normal(), std::filesystem::path("/tmp/out/image"));
        }
    }
}

// One post body with the picture addresses expected in the load record and the src attributes
// expected in the written page.
struct CollectCase {
    const char* label;
    const char* body;                  // inner markup of one post body
    bool download;                     // m_bDwImage
    std::vector<const char*> pictures; // page names of the recorded addresses
    std::vector<const char*> srcs;     // src attributes in the written body, in order
};

TEST(CollectPictures, RecordsDirectPicturesAndPointsThemAtTheImageFolder)
{
    // In the second row the other "old.png" gets a name beginning "old_"; only that prefix is
    // matched, because the rest of the name varies.
    const CollectCase cases[] = {
        {"duplicates kept",
         "<IMG src=\"img/river.png\"><BR><IMG src=\"img/river.png\">",
         true,
         {"img/river.png", "img/river.png"},
         {"src=\"image/river.png\"", "src=\"image/river.png\""}},
        {"same last component, distinct files",
         "<IMG src=\"img/a/old.png\"><IMG src=\"img/b/old.png\"><IMG src=\"img/a/old.png\">",
         true,
         {"img/a/old.png", "img/b/old.png", "img/a/old.png"},
         {"src=\"image/old.png\"", "src=\"image/old_", "src=\"image/old.png\""}},
        {"data: pictures stay inline",
         "<IMG src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\"><IMG src=\"img/river.png\">",
         true,
         {"img/river.png"},
         {"src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\"", "src=\"image/river.png\""}},
        {"nested pictures untouched",
         "<P><IMG src=\"img/gate.png\"></P><A href=\"img/gate-big.png\"><IMG "
         "src=\"img/gate.png\"></A><IMG src=\"img/bridge.png\">",
         true,
         {"img/bridge.png"},
         {"src=\"img/gate.png\"", "src=\"img/gate.png\"", "src=\"image/bridge.png\""}},
        {"downloads off", "<IMG src=\"img/river.png\">", false, {}, {"src=\"img/river.png\""}},
    };
    PageRunner runner;
    // Stylesheet copying is off, so only the picture settings differ between rows.
    runner.Config().m_bLocalStyle = false;
    // Each row serves its own page, pic0.html, pic1.html and so on, so no row reads an earlier
    // row's page.
    int n = 0;
    for (const CollectCase& c : cases) {
        SCOPED_TRACE(c.label);
        runner.Config().m_bDwImage = c.download;
        std::string name = "pic" + std::to_string(n++) + ".html";
        runner.ServePage(
            name, FramePage({{"TITLE", name},
                             {"POSTS", std::string("<DIV class=post>") + c.body + "</DIV>"}}));
        PageTask parse;
        LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl(name), true);
        std::vector<std::string> expected;
        for (const char* p : c.pictures)
            expected.push_back(runner.PageUrl(p));
        EXPECT_EQ(r.pictures, expected);

        std::string out = ReadFileBytes(DiskPath(r.outPath));
        // The search starts at the post, so src attributes in the frame before it cannot match.
        // The class is found quoted although the body wrote it unquoted, so the page is written
        // back from parsed markup.
        std::size_t at = out.find("class=\"post\"");
        ASSERT_NE(at, std::string::npos);
        for (const char* src : c.srcs) {
            // Each src is searched after the previous match, which checks the order. On a miss the
            // position stays put, so the remaining srcs are still checked.
            std::size_t found = out.find(src, at);
            EXPECT_NE(found, std::string::npos) << src;
            at = found == std::string::npos ? at : found + 1;
        }
        // Every rewritten src names a file the download put there.
        for (const std::string& address : r.pictures) {
            // Each recorded address must map to a regular file on disk, so a src that was
            // rewritten without a download would fail here.
            const std::string local = parse.writer.PictureTarget(address);
            EXPECT_TRUE(std::filesystem::is_regular_file(DiskPath(local))) << local;
        }
    }
}

TEST(CollectPictures, TextModeCollectsNothing)
{
    PageRunner runner;
    runner.Config().m_bOnlyText = true;
    PageTask parse;
    // t1.html is a page the runner serves without a ServePage call here.
    LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl("t1.html"), true);
    EXPECT_TRUE(r.pictures.empty());
    // Text mode does not even create the image folder.
    EXPECT_FALSE(std::filesystem::exists(runner.SaveDir() / "image"));
}

TEST(CollectPictures, HostileNamesStayInsideTheImageFolder)
{
    PageRunner runner;
    runner.Config().m_bLocalStyle = false;
    runner.ServePage("hostile.html",
                     FramePage({{"POSTS", "<DIV class=post><IMG src=\"show?/..\"><IMG "
                                          "src=\"show?x=/..\\..\\..\\evil.html\"></DIV>"}}));
    PageTask parse;
    LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl("hostile.html"), true);
    // Both hostile addresses are still recorded as pictures.
    ASSERT_EQ(r.pictures.size(), 2u);
    parse.writer.CreatePictureFolder();
    std::filesystem::path image = runner.SaveDir() / "image";
    for (const std::string& address : r.pictures) {
        std::filesystem::path target(
            platform::ToPosixPath(parse.writer.PictureTarget(address).c_str()));
        // "show?/.." would name ".." after its last slash; the target stays one level below the
        // image folder whatever the name.
        EXPECT_EQ(target.parent_path().lexically_normal(), image.lexically_normal()) << target;
        EXPECT_NE(target.filename(), "..");
    }
    std::string out = ReadFileBytes(DiskPath(r.outPath));
    // ".." became "__", and each backslash became "_".
    EXPECT_NE(out.find("src=\"image/__\""), std::string::npos);
    EXPECT_NE(out.find("src=\"image/.._.._.._evil.html\""), std::string::npos);
}

struct StyleCase {
    const char* label;
    bool localStyle;
    std::vector<const char*> beside;    // beside the program
    std::vector<const char*> installed; // in ../share/skarrow/ of the program's folder
    // Compared through "!= FALSE", so any nonzero value counts as true.
    BOOL result;
    std::vector<std::string> copied; // "name from" with from "beside" or "installed"
    std::vector<const char*> logged; // names the log reports as missing
};

TEST(SaveStylesheets, CopiesFromBesideTheProgramOrTheInstallation)
{
    // The three stylesheet names that each case places, looks for and checks in the log.
    const std::vector<const char*> all = {"page4.css", "nav.css", "shangjia_css.css"};
    const StyleCase cases[] = {
        {"all beside",
         true,
         all,
         {},
         TRUE,
         {"nav.css beside", "page4.css beside", "shangjia_css.css beside"},
         {}},
        {"all installed",
         true,
         {},
         all,
         TRUE,
         {"nav.css installed", "page4.css installed", "shangjia_css.css installed"},
         {}},
        {"beside wins",
         true,
         {"nav.css"},
         all,
         TRUE,
         {"nav.css beside", "page4.css installed", "shangjia_css.css installed"},
         {}},
        {"one missing",
         true,
         {"page4.css"},
         {"shangjia_css.css"},
         TRUE,
         {"page4.css beside", "shangjia_css.css installed"},
         {"nav.css"}},
        {"none", true, {}, {}, TRUE, {}, all},
        {"option off", false, all, all, FALSE, {}, {}},
    };
    // One capture serves all rows; it is cleared before each call whose output is checked.
    DebugCapture log;
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh runner for each row, so no row's save folder carries over.
        PageRunner runner;
        // The installed location is share/skarrow under the program folder's parent; it is created
        // if absent.
        const std::filesystem::path share = runner.ProgramDir().parent_path() / "share" / "skarrow";
        std::filesystem::create_directories(share);
        // Both locations are emptied first; removing a file that is not there simply returns
        // false.
        for (const char* css : all) {
            std::filesystem::remove(runner.ProgramDir() / css);
            std::filesystem::remove(share / css);
        }
        for (const char* css : c.beside)
            WriteFileBytes(runner.ProgramDir() / css, std::string(css) + " beside");
        for (const char* css : c.installed)
            WriteFileBytes(share / css, std::string(css) + " installed");
        // An older copy is replaced.
        WriteFileBytes(runner.SaveDir() / "page4.css", "old");
        runner.Config().m_bLocalStyle = c.localStyle;
        PageTask parse;
        parse.writer.SetSettings(runner.Config());
        log.Clear();
        EXPECT_EQ(parse.writer.SaveStylesheets(runner.SaveDirText()), c.result != FALSE);
        std::vector<std::string> copied;
        // Files still holding "old" are dropped, so only fresh copies are counted, sorted by
        // content.
        for (const auto& [name, bytes] : FilesUnder(runner.SaveDir())) {
            if (bytes != "old") // the older copy, not replaced
                copied.push_back(bytes);
        }
        std::sort(copied.begin(), copied.end());
        EXPECT_EQ(copied, c.copied);
        for (const char* css : all) {
            // The log must name exactly the stylesheets expected to be missing, each after the
            // same prefix.
            bool named = log.Contains(std::string("样式表 ") + css);
            bool missing = std::find_if(c.logged.begin(), c.logged.end(), [&](const char* m) {
                               return std::string(m) == css;
                           }) != c.logged.end();
            EXPECT_EQ(named, missing) << css << " in: " << log.Text();
        }
        // Every later page of the task copies again but reports nothing twice.
        log.Clear();
        // A second call on the same writer copies again but must log nothing.
        parse.writer.SaveStylesheets(runner.SaveDirText());
        EXPECT_EQ(log.Text(), "");
    }
}

} // namespace
