// `cmake --install` into a temporary prefix: the files an installation
// needs land where a Linux desktop looks for them, the installed program
// runs, and it finds its stylesheets in the installation's share/skarrow/
// (none lie beside it in bin/), naming in tolm.log one that is missing.
#include "ChildProcess.h"

#include "app/ProgramInfo.h"
#include "support/FixtureForum.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kStylesheets[] = {"page4.css", "nav.css", "shangjia_css.css"};

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_prefix = new TempDir;
        ChildProcess install(SKARROW_CMAKE, {"--install", SKARROW_BUILD_DIR, "--prefix", Prefix()},
                             Prefix(), {});
        s_installStatus = install.Wait();
        s_installErrors = install.Errors();
    }
    static void TearDownTestSuite()
    {
        delete s_prefix;
        s_prefix = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_installStatus, 0) << s_installErrors; }

    static std::string Prefix() { return s_prefix->path().string(); }
    static fs::path Installed(const std::string& relative) { return s_prefix->path() / relative; }

    // Runs a program to its end; its exit status and everything it printed.
    static int Run(const std::string& program, const std::vector<std::string>& args,
                   const std::string& cwd, std::string* output = nullptr)
    {
        ChildProcess child(program, args, cwd, {{"LC_ALL", "C.UTF-8"}});
        int status = child.Wait();
        if (output != nullptr) {
            *output = child.Errors();
            for (const std::string& line : child.Lines())
                *output += line + "\n";
        }
        return status;
    }

    static TempDir* s_prefix;
    static int s_installStatus;
    static std::string s_installErrors;
};

TempDir* InstallTest::s_prefix = nullptr;
int InstallTest::s_installStatus = -1;
std::string InstallTest::s_installErrors;

TEST_F(InstallTest, FilesLandWhereTheDesktopLooks)
{
    std::vector<std::string> expected = {
        "bin/skarrow",
        "share/applications/skarrow.desktop",
        "share/icons/hicolor/16x16/apps/skarrow.png",
        "share/icons/hicolor/48x48/apps/skarrow.png",
        "share/icons/hicolor/256x256/apps/skarrow.png",
        "share/icons/hicolor/scalable/apps/skarrow.svg",
        "share/metainfo/invalid.skarrow.skarrow.metainfo.xml",
        "share/man/man1/skarrow.1",
    };
    for (const char* css : kStylesheets)
        expected.push_back(std::string("share/skarrow/") + css);
    for (const std::string& relative : expected) {
        EXPECT_TRUE(fs::is_regular_file(Installed(relative))) << relative;
        EXPECT_GT(fs::file_size(Installed(relative)), 0u) << relative;
    }
    EXPECT_NE(fs::status(Installed("bin/skarrow")).permissions() & fs::perms::others_exec,
              fs::perms::none);
    // Nothing the program reads lies beside the installed binary.
    EXPECT_EQ(std::distance(fs::directory_iterator(Installed("bin")), fs::directory_iterator()), 1);

    std::string report;
    EXPECT_EQ(Run("/usr/bin/desktop-file-validate",
                  {Installed("share/applications/skarrow.desktop").string()}, Prefix(), &report),
              0)
        << report;
    EXPECT_EQ(report, "");
    // The software centres' description validates as well.
    report.clear();
    EXPECT_EQ(Run("/usr/bin/appstreamcli",
                  {"validate", "--no-net",
                   Installed("share/metainfo/invalid.skarrow.skarrow.metainfo.xml").string()},
                  Prefix(), &report),
              0)
        << report;
    std::string desktop = ReadFileBytes(Installed("share/applications/skarrow.desktop"));
    for (const char* line : {"\nExec=skarrow %U\n", "\nIcon=skarrow\n", "\nCategories=Network;",
                             "\nName=", "\nName[zh_CN]="})
        EXPECT_NE(desktop.find(line), std::string::npos) << line;
}

TEST_F(InstallTest, InstalledProgramRunsAndFindsItsStylesheets)
{
    TempDir work;
    std::string output;
    EXPECT_EQ(Run(Installed("bin/skarrow").string(), {"--grab"}, work.path().string(), &output), 2)
        << output;

    FixtureForum forum;
    forum.AddThread(FixtureForum::Thread());
    // A missing stylesheet is named in the log; the others are still copied.
    fs::path moved = work / "nav.css.away";
    fs::rename(Installed("share/skarrow/nav.css"), moved);
    // config.ini beside the installed program chooses the save folder.
    fs::create_directories(work / "out");
    WriteFileBytes(Installed("bin/config.ini"), "[general]\nsave_dir=" + work.text() + "\\out\n");
    int status = Run(Installed("bin/skarrow").string(), {"--grab", forum.PageUrl("5120", 1)},
                     work.path().string(), &output);
    fs::rename(moved, Installed("share/skarrow/nav.css"));
    fs::remove(Installed("bin/config.ini"));
    // Portable (config.ini beside the program): the log is there too.
    std::string log = ReadFileBytes(Installed("bin/tolm.log"));
    fs::remove(Installed("bin/tolm.log"));

    EXPECT_EQ(status, 0) << output;
    for (const char* css : kStylesheets) {
        EXPECT_EQ(fs::exists(work / "out" / css), std::string(css) != "nav.css") << css;
        if (std::string(css) != "nav.css") {
            EXPECT_EQ(ReadFileBytes(work / "out" / css),
                      ReadFileBytes(fs::path(SKARROW_RES_DIR) / css));
        }
    }
    // Both places looked in are named (with either separator).
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(bin[\\/]nav\.css)"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(share[\\/]skarrow[\\/]nav\.css)"))) << log;
}

// The installed man page carries the program's own version, reads without a
// groff warning, and names every environment variable the program reads (a
// variable added to the sources and not documented fails here).
TEST_F(InstallTest, ManPageHasTheVersionAndEveryEnvironmentVariable)
{
    const std::string page = ReadFileBytes(Installed("share/man/man1/skarrow.1"));
    // "Skarrow v1.0 beta3" in the window is "Skarrow 1.0 beta3" on the page.
    std::string version = kProgramTitle;
    version.erase(version.find(" v") + 1, 1);
    std::smatch th;
    ASSERT_TRUE(std::regex_search(page, th, std::regex("\\n\\.TH SKARROW 1 \\S+ \"([^\"]*)\"")));
    EXPECT_EQ(th[1].str(), version);

    std::string warnings;
    EXPECT_EQ(Run("/usr/bin/groff",
                  {"-man", "-Tutf8", "-wall", "-z", Installed("share/man/man1/skarrow.1").string()},
                  Prefix(), &warnings),
              0);
    EXPECT_EQ(warnings, "");

    const std::regex variable("\"((SKARROW|XDG)_[A-Z_]+)\"");
    std::set<std::string> read;
    for (const char* folder : {"app", "core", "platform"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(SKARROW_SOURCE_DIR) / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            const std::string source = ReadFileBytes(entry.path());
            for (std::sregex_iterator it(source.begin(), source.end(), variable), end; it != end;
                 ++it)
                read.insert((*it)[1].str());
        }
    }
    EXPECT_TRUE(read.count("SKARROW_DOWNLOAD_MAX_BYTES")) << "the scan finds nothing";
    for (const std::string& name : read) {
        // XDG_DOWNLOAD_DIR is a key of user-dirs.dirs, named there.
        EXPECT_NE(page.find(name), std::string::npos) << name << " is not in the man page";
    }
}

} // namespace
