// The picture folder's index on disk: names that outlive the run, an index
// that grows by appended lines, one whose last line was cut short, files that
// are not whole, names that lead elsewhere, names too long for the file
// system, and two processes naming pictures in one folder at once.
#include "core/save/PictureIndex.h"
#include "platform/files/Files.h"
#include "platform/text/StableHash.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::string_literals;

namespace {

const char* const kIndex = ".skarrow-index.tsv";

// The number of lines of text that start with prefix.
int LinesStarting(const std::string& text, const std::string& prefix)
{
    int count = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (text.compare(pos, prefix.size(), prefix) == 0)
            ++count;
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return count;
}

TEST(PictureIndex, NamesOutliveTheRunAndLaterPagesAddLines)
{
    TempDir dir;
    const std::string folder(dir.text().c_str());
    {
        PictureIndex index;
        index.Use(folder);
        EXPECT_EQ(index.NameFor("http://a.example/x/1.jpg", "1.jpg"), "1.jpg");
        ASSERT_TRUE(index.Save());
        const std::string first = ReadFileBytes(dir / kIndex);
        // A later page's picture of the same name gets its own name, and
        // the index grows by that one line.
        const std::string other = index.NameFor("http://b.example/y/1.jpg", "1.jpg");
        EXPECT_NE(other, "1.jpg");
        ASSERT_TRUE(index.Save());
        const std::string second = ReadFileBytes(dir / kIndex);
        EXPECT_EQ(second.substr(0, first.size()), first);
        EXPECT_EQ(second.substr(first.size()), other + "\thttp://b.example/y/1.jpg\n");
    }
    // Another run reads both names back; its new picture is added after them.
    PictureIndex again;
    again.Use(folder);
    EXPECT_EQ(again.NameFor("http://a.example/x/1.jpg", "1.jpg"), "1.jpg");
    const std::string other = again.NameFor("http://b.example/y/1.jpg", "1.jpg");
    EXPECT_NE(other, "1.jpg");
    EXPECT_EQ(again.NameFor("http://c.example/2.jpg", "2.jpg"), "2.jpg");
    ASSERT_TRUE(again.Save());
    const std::string text = ReadFileBytes(dir / kIndex);
    EXPECT_EQ(LinesStarting(text, "#"), 1);
    EXPECT_EQ(LinesStarting(text, "1.jpg\t"), 1);
    EXPECT_EQ(LinesStarting(text, "2.jpg\t"), 1);
}

TEST(PictureIndex, ALineCutShortByACrashIsPassedOverAndTheIndexWrittenWholeAgain)
{
    TempDir dir;
    const std::string folder(dir.text().c_str());
    WriteFileBytes(dir / kIndex, "# skarrow picture index: file name<TAB>address\n"
                                 "1.jpg\thttp://a.example/1.jpg\n"
                                 "1.jpg\thttp://b.example/1.jpg\n" // a name taken: ignored
                                 "3.jpg\thttp://c.exa");           // cut short
    PictureIndex index;
    index.Use(folder);
    EXPECT_EQ(index.NameFor("http://a.example/1.jpg", "1.jpg"), "1.jpg");
    // The cut line named nothing: 3.jpg is free for whoever asks first.
    EXPECT_EQ(index.NameFor("http://d.example/3.jpg", "3.jpg"), "3.jpg");
    ASSERT_TRUE(index.Save());
    const std::string text = ReadFileBytes(dir / kIndex);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("c.exa"), std::string::npos) << text;
    EXPECT_EQ(LinesStarting(text, "3.jpg\thttp://d.example/3.jpg\n"), 1) << text;
    EXPECT_EQ(LinesStarting(text, "1.jpg\thttp://a.example/1.jpg\n"), 1) << text;
}

TEST(PictureIndex, OnlyAWholeFileCountsAsSaved)
{
    // An index line with a size trusts a file of that size only; an old line
    // without one trusts a file that is not empty and does not end early.
    const std::string jpeg = "\xFF\xD8\xFF\xE0 body \xFF\xD9"s;
    const std::string png = "\x89PNG\r\n\x1A\n body IEND\xAE\x42\x60\x82"s;
    const std::string gif = "GIF89a body ;\0\0"s;
    struct Case {
        const char* label;
        std::string lines; // after the name and the address
        const char* file;  // nullptr: no file
        std::string bytes;
        bool whole;
    };
    const Case cases[] = {
        {"size as recorded", "\t10\n", "p.jpg", "0123456789", true},
        {"shorter than recorded", "\t10\n", "p.jpg", "01234", false},
        {"longer than recorded", "\t4\n", "p.jpg", "01234", false},
        {"recorded, no file", "\t10\n", nullptr, "", false},
        {"a later line's size wins", "\t5\np.jpg\thttp://a.example/p.jpg\t10\n", "p.jpg",
         "0123456789", true},
        {"old line, whole JPEG", "\n", "p.jpg", jpeg, true},
        {"old line, JPEG cut short", "\n", "p.jpg", jpeg.substr(0, jpeg.size() - 2), false},
        {"old line, whole PNG", "\n", "p.jpg", png, true},
        {"old line, PNG cut short", "\n", "p.jpg", png.substr(0, 12), false},
        {"old line, whole GIF", "\n", "p.jpg", gif, true},
        {"old line, GIF cut short", "\n", "p.jpg", gif.substr(0, 10), false},
        {"old line, empty file", "\n", "p.jpg", "", false},
        {"old line, unknown format", "\n", "p.jpg", "some bytes", true},
        {"old line, no file", "\n", nullptr, "", false},
        {"unreadable size: the file is checked", "\tten\n", "p.jpg", jpeg, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteFileBytes(dir / kIndex, "# skarrow picture index: file name<TAB>address\n"
                                     "p.jpg\thttp://a.example/p.jpg" +
                                         c.lines);
        if (c.file != nullptr)
            WriteFileBytes(dir / c.file, c.bytes);
        PictureIndex index;
        index.Use(dir.text().c_str());
        EXPECT_EQ(index.HasFile("http://a.example/p.jpg"), c.whole);
    }
}

TEST(PictureIndex, ASavedPictureIsRecordedWithItsSizeForTheNextRun)
{
    TempDir dir;
    const std::string folder(dir.text().c_str());
    const std::string address = "http://a.example/p.jpg";
    {
        PictureIndex index;
        index.Use(folder);
        ASSERT_EQ(index.NameFor(address, "p.jpg"), "p.jpg");
        // Named, not yet fetched: nothing to trust.
        WriteFileBytes(dir / "p.jpg", "0123456789");
        ASSERT_TRUE(index.RecordSaved(address, 10));
        EXPECT_TRUE(index.HasFile(address));
    }
    EXPECT_NE(ReadFileBytes(dir / kIndex).find("p.jpg\thttp://a.example/p.jpg\t10\n"),
              std::string::npos)
        << ReadFileBytes(dir / kIndex);
    PictureIndex again;
    again.Use(folder);
    EXPECT_TRUE(again.HasFile(address));
    // Cut short later (by an older version writing in place, say): not saved.
    WriteFileBytes(dir / "p.jpg", "01234");
    EXPECT_FALSE(again.HasFile(address));
}

TEST(PictureIndex, NamesThatAreNoPlainFileOfTheFolderAreIgnoredAndSaidOnce)
{
    const char* const names[] = {
        "../../x.jpg",
        "..\\..\\x.jpg",
        "a/b.jpg",
        "/etc/x.jpg",
        ".",
        "..",
        "",
        ".skarrow-index.tsv",
        ".skarrow-lock",
        ".skarrow-1-2.tmp",
        "bad\x01name.jpg",
        "bad\x7Fname.jpg",
    };
    TempDir dir;
    std::filesystem::create_directories(dir / "image");
    std::string text = "# skarrow picture index: file name<TAB>address\n";
    int n = 0;
    for (const char* name : names)
        text += std::string(name) + "\thttp://a.example/" + std::to_string(n++) + "/x.jpg\t3\n";
    WriteFileBytes(dir / "image" / kIndex, text);
    DebugCapture log;
    PictureIndex index;
    index.Use((dir.text() + "/image").c_str());
    EXPECT_TRUE(log.Contains("12 行的文件名不是该文件夹中的文件名")) << log.Text();
    // None of them is believed: every address gets a new plain name in the
    // folder, and nothing counts as saved.
    std::set<std::string> given;
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(names[i]);
        const std::string address = ("http://a.example/" + std::to_string(i) + "/x.jpg").c_str();
        EXPECT_FALSE(index.HasFile(address));
        const std::string name = index.NameFor(address, "x.jpg");
        EXPECT_TRUE(PictureIndex::PlainName(name)) << name;
        EXPECT_EQ(std::filesystem::path(name).filename().string(), name);
        given.insert(name);
    }
    EXPECT_EQ(given.size(), static_cast<std::size_t>(n));
    // Said once, not again when the index is read again.
    log.Clear();
    PictureIndex again;
    again.Use((dir.text() + "/image").c_str());
    EXPECT_EQ(log.Text().find("已忽略"), std::string::npos);
    // Nothing was written outside the folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.jpg"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(PictureIndex, ANameTooLongIsShortenedAndTheSearchForAFreeNameEnds)
{
    TempDir dir;
    const std::string folder(dir.text().c_str());
    PictureIndex index;
    index.Use(folder);
    const std::string longName = std::string(296, 'x') + ".jpg";
    const std::string first = index.NameFor("http://a.example/1/x", longName.c_str());
    const std::string second = index.NameFor("http://a.example/2/x", longName.c_str());
    for (const std::string& name : {first, second}) {
        EXPECT_LE(name.size(), platform::kMaxNameBytes) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
    }
    EXPECT_EQ(first, std::string(251, 'x') + ".jpg");
    EXPECT_NE(second, first);
    // A Chinese name (three bytes a character) is cut between characters.
    std::string wide;
    for (int i = 0; i < 100; ++i)
        wide += "图";
    const std::string cut = index.NameFor("http://a.example/3/x", (wide + ".jpg").c_str());
    EXPECT_LE(cut.size(), platform::kMaxNameBytes);
    EXPECT_EQ(cut, wide.substr(0, 3 * 83) + ".jpg");

    // Every name the search would try is taken by files the index does not
    // know: it gives up with a reason instead of trying for ever.
    const std::string key = "http://b.example/p.jpg";
    char hash[16];
    std::snprintf(hash, sizeof hash, "_%08x", static_cast<unsigned>(platform::Fnv1a32(key)));
    char whole[24];
    std::snprintf(whole, sizeof whole, "%016llx",
                  static_cast<unsigned long long>(platform::Fnv1a64(key)));
    WriteFileBytes(dir / "p.jpg", "");
    WriteFileBytes(dir / ("p"s + hash + ".jpg"), "");
    for (int n = 2; n <= PictureIndex::kNameTries; ++n)
        WriteFileBytes(dir / ("p"s + hash + "_" + std::to_string(n) + ".jpg"), "");
    WriteFileBytes(dir / (whole + ".jpg"s), "");
    EXPECT_EQ(index.NameFor(key.c_str(), "p.jpg"), "");
    EXPECT_EQ(index.NameError(key.c_str()), EEXIST);
    // One name fewer taken: that one is given.
    std::filesystem::remove(dir / (whole + ".jpg"s));
    EXPECT_EQ(index.NameFor(key.c_str(), "p.jpg"), std::string((whole + ".jpg"s).c_str()));
}

TEST(PictureIndex, AFolderThatCannotBeLookedIntoFailsTheNameInsteadOfTakingIt)
{
    TempDir dir;
    // "image" is a file: asking about "image/p.jpg" fails with ENOTDIR,
    // which says nothing about the name being taken.
    WriteFileBytes(dir / "image", "not a folder");
    PictureIndex index;
    index.Use((dir.text() + "/image").c_str());
    EXPECT_EQ(index.NameFor("http://a.example/p.jpg", "p.jpg"), "");
    EXPECT_EQ(index.NameError("http://a.example/p.jpg"), ENOTDIR);
}

TEST(PictureIndex, TwoProcessesNamingInOneFolderNeverShareANameNorLoseALine)
{
    // /qa/<i>.jpg and /qb/<i>.jpg, named at the same moment by two processes
    // that read the index once before: each name goes to one address, and
    // every line stays.
    constexpr int kPictures = 40;
    TempDir dir;
    const std::string folder(dir.text().c_str());
    auto name = [&](const char* side) {
        PictureIndex index;
        index.Use(folder);
        for (int i = 0; i < kPictures; ++i) {
            const std::string base = std::to_string(i) + ".jpg";
            const std::string address = "http://a.example/"s + side + "/" + base;
            if (index.NameFor(address.c_str(), base.c_str()).empty())
                return false;
        }
        return index.Save() != FALSE;
    };
    // A first line cut short makes the first writer write the index whole.
    WriteFileBytes(dir / kIndex, "# skarrow picture index: file name<TAB>address\nx.jpg\th");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(name("qa") ? 0 : 1);
    const bool named = name("qb");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(named);

    // The index as it lies on disk: every address once, each with a name of
    // its own, and nothing else.
    const std::string text = ReadFileBytes(dir / kIndex);
    std::map<std::string, std::string> nameOf;
    std::set<std::string> names;
    int lines = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = text.find('\n', pos);
        const std::string line = text.substr(pos, end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        ++lines;
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_TRUE(nameOf.emplace(line.substr(tab + 1), line.substr(0, tab)).second) << line;
        EXPECT_TRUE(names.insert(line.substr(0, tab)).second) << line;
    }
    EXPECT_EQ(lines, 2 * kPictures) << text;
    for (const char* side : {"qa", "qb"}) {
        for (int i = 0; i < kPictures; ++i)
            EXPECT_EQ(nameOf.count("http://a.example/"s + side + "/" + std::to_string(i) + ".jpg"),
                      1u)
                << side << i;
    }
    EXPECT_EQ(LinesStarting(text, "#"), 1) << text;
}

} // namespace
