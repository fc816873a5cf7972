/*
 * Tests thread records, which keep a thread's crawl state as UTF-8 JSON in a hidden .skarrow
 * folder under the output folder, in a file named from the thread's first page address.
 * SampleRecord builds a two-page record that most tests save, load, search for or turn into a
 * saved thread. The tests cover round trips and page edits, path naming, Load refusing or
 * tolerating bad files, FindRecords searching a folder and its direct subfolders, Update merging a
 * run's pages over what is already on disk, and UpdateTasks turning arguments into tasks and
 * folders. TempDir, ReadFileBytes and WriteFileBytes let each case start from its own empty
 * folder.
 */
#include "core/crawl/ThreadRecord.h"
#include "core/crawl/ThreadViews.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

ThreadRecord SampleRecord()
{
    // Page 2 is set before page 1; the round-trip test still expects page 1 first, so the order
    // comes from the page numbers, not from the order of the calls.
    ThreadRecord record;
    record.firstPageUrl = "http://bbs.example.test/thread/5120.shtml";
    record.title = "江南旧梦：外婆的小镇_闲聊茶馆_Ombrel社区";
    record.starter = "听雨轩";
    record.onlyStarter = true;
    record.minText = 12;
    record.pictures = false;
    // Page 2 as an older version recorded it: no date noted.
    record.SetPage({2,
                    "http://bbs.example.test/thread/5120-2.shtml",
                    "江南旧梦_2.html",
                    {"听雨轩"},
                    "",
                    false,
                    ""});
    // The fields run number, address, file, authors, date, noted and saved.
    record.SetPage({1,
                    record.firstPageUrl,
                    "江南旧梦.html",
                    {"听雨轩", "路人甲"},
                    "2011-11-05 10:21:00",
                    true,
                    "2026-12-17"});
    return record;
}

TEST(ThreadRecord, SavedAndLoadedAgainWithChineseTextsAndPagesInOrder)
{
    TempDir dir;
    const ThreadRecord record = SampleRecord();
    const std::string path = threadrecord::RecordPath(dir.text(), record.firstPageUrl);
    std::string error;
    ASSERT_TRUE(threadrecord::Save(path, record, &error)) << error;
    // OutputDirOf inverts RecordPath and gives back the output folder the record was named from.
    EXPECT_EQ(threadrecord::OutputDirOf(path), dir.text());

    // The file is UTF-8 JSON in the hidden folder.
    const std::string bytes = ReadFileBytes(dir / ".skarrow" / path.substr(path.rfind('\\') + 1));
    ASSERT_FALSE(bytes.empty());
    // Finding the raw Chinese name in the bytes shows the file stores UTF-8 text, not escaped code
    // units.
    EXPECT_NE(bytes.find("\"starter\": \"听雨轩\""), std::string::npos) << bytes;

    ThreadRecord read;
    ASSERT_TRUE(threadrecord::Load(path, read, &error)) << error;
    EXPECT_EQ(read.firstPageUrl, record.firstPageUrl);
    EXPECT_EQ(read.title, record.title);
    EXPECT_EQ(read.starter, record.starter);
    EXPECT_TRUE(read.onlyStarter);
    EXPECT_FALSE(read.pictures);
    EXPECT_EQ(read.minText, 12);
    ASSERT_EQ(read.pages.size(), 2u);
    EXPECT_EQ(read.pages[0].number, 1);
    EXPECT_EQ(read.pages[0].file, "江南旧梦.html");
    EXPECT_EQ(read.pages[0].authors, (std::vector<std::string>{"听雨轩", "路人甲"}));
    EXPECT_TRUE(read.pages[0].noted);
    EXPECT_EQ(read.pages[0].date, "2011-11-05 10:21:00");
    EXPECT_EQ(read.pages[0].saved, "2026-12-17");
    EXPECT_FALSE(read.pages[1].noted);
    EXPECT_EQ(read.pages[1].saved, "") << "an older record knows no save time";
    ASSERT_NE(read.LastPage(), nullptr);
    EXPECT_EQ(read.LastPage()->number, 2);
    // Knows checks a page address against the pages recorded.
    EXPECT_TRUE(read.Knows("http://bbs.example.test/thread/5120-2.shtml"));
    EXPECT_FALSE(read.Knows("http://bbs.example.test/thread/5121.shtml"));

    // A page saved again replaces its entry; a deleted one goes.
    read.SetPage(
        {2, "http://bbs.example.test/thread/5120-2.shtml", "other.html", {}, "", false, ""});
    EXPECT_EQ(read.pages.size(), 2u);
    EXPECT_EQ(read.pages[1].file, "other.html");
    // What remains is number 2, so RemovePage takes a page number, not a position.
    read.RemovePage(1);
    ASSERT_EQ(read.pages.size(), 1u);
    EXPECT_EQ(read.pages[0].number, 2);
}

TEST(ThreadRecord, NamedStablyPerThread)
{
    // A trailing backslash on the folder gives the same path, and a different thread gives a
    // different one.
    const std::string a = threadrecord::RecordPath("C:\\save", "http://h/thread/1.shtml");
    EXPECT_EQ(a, threadrecord::RecordPath("C:\\save\\", "http://h/thread/1.shtml"));
    EXPECT_NE(a, threadrecord::RecordPath("C:\\save", "http://h/thread/2.shtml"));
    // The prefix shows the backslashes turned into forward slashes and the record placed in
    // .skarrow with a "thread-" name.
    EXPECT_EQ(a.rfind("C:/save/.skarrow/thread-", 0), 0u) << a;
}

TEST(ThreadRecord, PathKeepsAFolderNameThatEndedInABackslashByteInGbk)
{
    // 乗 is 81 5C in GBK, its second byte the code of '\'; in UTF-8 no byte
    // of it is, and an old "\\" after it is a separator.
    struct Case {
        std::string folder;
        std::string recordFolder; // the path before "/thread-…"
    };
    for (const Case& c :
         {Case{"/save/乗", "/save/乗/.skarrow"}, Case{"/save/乗/", "/save/乗/.skarrow"},
          Case{"/save/乗\\", "/save/乗/.skarrow"}, Case{"/save/", "/save/.skarrow"},
          Case{"/", "/.skarrow"}}) {
        const std::string path = threadrecord::RecordPath(c.folder, "http://h/thread/1.shtml");
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(path.rfind(c.recordFolder + "/thread-", 0), 0u) << path;
        // The output folder comes back without a trailing separator: "/save/" gives "/save" and
        // "/" gives the empty string.
        EXPECT_EQ(threadrecord::OutputDirOf(path) + "/.skarrow", c.recordFolder);
    }
}

TEST(ThreadRecord, DamagedOrForeignRecordsAreRefusedOrReadSafely)
{
    struct Case {
        const char* name;
        std::string json;
        bool loads;
        std::size_t pages;
    };
    // "Wrong types" keeps 1 page: the page with the string number "1" and the bare 7 are dropped,
    // while page 2 stays despite its numeric author. "Outside the folder" keeps only ok.html,
    // because "../x.html", "a\\b.html", ".." and number 0 all go.
    const Case cases[] = {
        {"not JSON", "{\"format\": 1, \"firstPage\": ", false, 0},
        {"empty", "", false, 0},
        {"an array", "[1,2]", false, 0},
        {"later format", R"({"format": 2, "firstPage": "http://h/t.shtml"})", false, 0},
        {"no first page", R"({"format": 1})", false, 0},
        {"wrong types read as defaults",
         R"({"format": 1, "firstPage": "http://h/t.shtml", "title": 5, "settings": {"text": "yes"},
             "pages": [{"number": "1", "file": "a.html"}, 7, {"number": 2, "file": "b.html", "authors": [1, "x"]}]})",
         true, 1},
        {"files outside the folder dropped",
         R"({"format": 1, "firstPage": "http://h/t.shtml",
             "pages": [{"number": 1, "file": "../x.html"}, {"number": 2, "file": "a\\b.html"},
                       {"number": 3, "file": ".."}, {"number": 4, "file": "ok.html"}, {"number": 0, "file": "z.html"}]})",
         true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileBytes(dir / "r.json", c.json);
        ThreadRecord record;
        // The title is set first so the test can see that a refused load leaves the record
        // untouched, while a successful one replaces it wholly and the title becomes empty.
        record.title = "kept";
        std::string error;
        EXPECT_EQ(threadrecord::Load(dir.text() + "\\r.json", record, &error), c.loads);
        EXPECT_EQ(record.pages.size(), c.pages);
        if (!c.loads) {
            EXPECT_EQ(record.title, "kept");
            EXPECT_FALSE(error.empty());
        } else {
            EXPECT_EQ(record.title, "");
            EXPECT_FALSE(record.text);
        }
    }
    ThreadRecord record;
    // A missing file is refused, and the error output may be left out.
    EXPECT_FALSE(threadrecord::Load("C:\\no\\such\\record.json", record));
}

TEST(ThreadRecord, FoundInTheFolderAndItsThreadFolders)
{
    TempDir dir;
    ThreadRecord record = SampleRecord();
    // Three records are saved, in the folder, in a direct subfolder and two levels down, and a
    // file that is not a record is added; FindRecords must return exactly two.
    ASSERT_TRUE(threadrecord::Save(threadrecord::RecordPath(dir.text(), "http://h/1"), record));
    fs::create_directory(dir / "thread");
    ASSERT_TRUE(threadrecord::Save(threadrecord::RecordPath(dir.text() + "\\thread", "http://h/2"),
                                   record));
    fs::create_directories(dir / "a" / "b");
    ASSERT_TRUE(threadrecord::Save(threadrecord::RecordPath(dir.text() + "\\a\\b", "http://h/3"),
                                   record)); // two levels down: not searched
    WriteFileBytes(dir / ".skarrow" / "notes.txt", "x");

    const auto found = threadrecord::FindRecords(dir.text());
    ASSERT_EQ(found.size(), 2u);
    // The order of the results is not fixed, so either one may be the top-level record.
    EXPECT_EQ(threadrecord::OutputDirOf(found[0]) == dir.text() ||
                  threadrecord::OutputDirOf(found[1]) == dir.text(),
              true);
    EXPECT_TRUE(threadrecord::FindRecords(dir.text() + "\\missing").empty());

    // Saving into an unwritable place fails with a reason.
    std::string error;
    // The folders on this path do not exist, and Save must fail with a reason rather than succeed.
    EXPECT_FALSE(threadrecord::Save(dir.text() + "\\nofolder\\.skarrow\\r.json", record, &error));
    EXPECT_FALSE(error.empty());
}

ThreadRecordPage Page(int number, const std::string& thread)
{
    return {number,
            "http://h/" + thread + "-" + std::to_string(number),
            thread + "_" + std::to_string(number) + ".html",
            {},
            "",
            false,
            ""};
}

// Another run's writes in between are kept; a page that only claims to be
// of the thread is refused; a record saved with other settings is replaced.
TEST(ThreadRecord, UpdatedOverWhatIsOnDisk)
{
    struct Case {
        const char* name;
        std::vector<int> onDisk;  // pages of thread "b" on disk
        bool textOnDisk;          // the settings the disk record was saved with
        std::vector<int> mine;    // pages this run saved (of thread "b" unless naming is "a")
        std::set<int> changed;    // pages this run saved or dropped
        int namingNumber;         // the page that named the thread; 0: none
        std::string namingThread; // whose page that really is
        threadrecord::UpdateResult result;
        std::vector<int> written; // pages of the record afterwards
    };
    using R = threadrecord::UpdateResult;
    // In "other settings replaced", the disk record was saved with text on and this run's record
    // with the default, so the disk pages 1 to 3 go and only page 4 remains. In "dropped page
    // stays dropped", page 2 is in changed but not in mine, so it leaves the disk's 1, 2 and 3.
    const Case cases[] = {
        {"pages of another run kept", {1, 2, 3}, false, {4}, {4}, 0, "b", R::Written, {1, 2, 3, 4}},
        {"own page replaces", {1, 2}, false, {2}, {2}, 2, "b", R::Written, {1, 2}},
        {"dropped page stays dropped", {1, 2, 3}, false, {}, {2}, 0, "b", R::Written, {1, 3}},
        {"another thread's page refused",
         {1, 2, 3},
         false,
         {2, 3},
         {2, 3},
         2,
         "a",
         R::OtherThread,
         {1, 2, 3}},
        {"other settings replaced", {1, 2, 3}, true, {4}, {4}, 4, "b", R::Written, {4}},
        {"nothing on disk", {}, false, {2}, {2}, 2, "a", R::Written, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string first = "http://h/b-1";
        const std::string path = threadrecord::RecordPath(dir.text(), first);
        if (!c.onDisk.empty()) {
            ThreadRecord disk;
            disk.firstPageUrl = first;
            disk.text = c.textOnDisk;
            for (int n : c.onDisk)
                disk.SetPage(Page(n, "b"));
            ASSERT_TRUE(threadrecord::Save(path, disk));
        }
        // The bytes taken before the update let a refusal be checked as leaving the file exactly
        // as it was.
        const std::string before =
            ReadFileBytes(dir / ".skarrow" / path.substr(path.rfind('\\') + 1));

        ThreadRecord mine;
        mine.firstPageUrl = first;
        for (int n : c.mine)
            mine.SetPage(Page(n, n == c.namingNumber ? c.namingThread : "b"));
        const std::string naming =
            c.namingNumber > 0 ? Page(c.namingNumber, c.namingThread).address : std::string();
        std::string error;
        // Update gets the run's record, the set of page numbers it changed, and the number and
        // address of the page that named the thread.
        EXPECT_EQ(threadrecord::Update(path, mine, c.changed, c.namingNumber, naming, &error),
                  c.result)
            << error;
        ThreadRecord read;
        ASSERT_TRUE(threadrecord::Load(path, read, &error)) << error;
        std::vector<int> numbers;
        for (const ThreadRecordPage& p : read.pages)
            numbers.push_back(p.number);
        EXPECT_EQ(numbers, c.written);
        if (c.result == R::OtherThread) {
            EXPECT_EQ(ReadFileBytes(dir / ".skarrow" / path.substr(path.rfind('\\') + 1)), before);
        }
    }
}

// Only the folders named are searched; a record that cannot be read is
// named with the reason.
TEST(ThreadRecord, UpdateTasksSearchOnlyTheFoldersNamedAndNameUnusableRecords)
{
    // Both folders hold the sample record; only the named folder also gets a damaged record and
    // one in a later format.
    TempDir save;
    TempDir named;
    ThreadRecord record = SampleRecord();
    ASSERT_TRUE(
        threadrecord::Save(threadrecord::RecordPath(named.text(), record.firstPageUrl), record));
    ASSERT_TRUE(
        threadrecord::Save(threadrecord::RecordPath(save.text(), record.firstPageUrl), record));
    WriteFileBytes(named / ".skarrow" / "thread-damaged.json", "{\"format\": 1, \"firs");
    WriteFileBytes(named / ".skarrow" / "thread-later.json",
                   R"({"format": 9, "firstPage": "http://h/x"})");

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> tasks;
        std::vector<std::string> folders;
        std::size_t problems;
    };
    // A folder argument turns its records into tasks and reports its two bad files; an address
    // becomes a task as it is, with the save folder searched; with no arguments, the save folder's
    // records are used.
    const Case cases[] = {
        {"a folder", {named.text()}, {record.firstPageUrl}, {named.text()}, 2},
        {"an address", {"http://h/other"}, {"http://h/other"}, {save.text()}, 0},
        {"a folder and an address",
         {named.text(), "http://h/other"},
         {record.firstPageUrl, "http://h/other"},
         {named.text(), save.text()},
         2},
        {"nothing: the save folder", {}, {record.firstPageUrl}, {save.text()}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> tasks, folders, problems;
        std::string error;
        EXPECT_TRUE(threadrecord::UpdateTasks(save.text(), c.args, tasks, folders, problems, error))
            << error;
        EXPECT_EQ(tasks, c.tasks);
        EXPECT_EQ(folders, c.folders);
        ASSERT_EQ(problems.size(), c.problems);
        // The two problems come in the order damaged, then later format, and each names its file
        // and carries a reason word.
        if (c.problems == 2) {
            EXPECT_NE(problems[0].find("thread-damaged.json"), std::string::npos) << problems[0];
            EXPECT_NE(problems[0].find("已损坏"), std::string::npos) << problems[0];
            EXPECT_NE(problems[1].find("thread-later.json"), std::string::npos) << problems[1];
            EXPECT_NE(problems[1].find("格式"), std::string::npos) << problems[1];
        }
    }
}

} // namespace

TEST(ThreadRecord, TheSavedThreadTakesTitleBoardAndSaveTimesFromTheRecord)
{
    struct Case {
        const char* pageTitle;
        const char* title;
        const char* board;
    } cases[] = {
        {"江南旧梦：外婆的小镇_闲聊茶馆_Ombrel社区", "江南旧梦：外婆的小镇", "闲聊茶馆"},
        {"a_b_闲聊茶馆_Ombrel社区", "a_b", "闲聊茶馆"},
        {"江南旧梦_Ombrel社区", "江南旧梦", ""},
        {"只有标题", "只有标题", ""},
        {"_闲聊茶馆_Ombrel社区", "_闲聊茶馆", ""},
    };
    for (const Case& c : cases) {
        ThreadRecord record = SampleRecord();
        record.title = c.pageTitle;
        const book::SavedThread thread = SavedThreadOf(record, "/tmp/saved");
        EXPECT_EQ(thread.title, c.title) << c.pageTitle;
        EXPECT_EQ(thread.board, c.board) << c.pageTitle;
        ASSERT_EQ(thread.pages.size(), 2u);
        // Save times come over page by page: page 1 has its save time, and page 2, from an older
        // record, has none.
        EXPECT_EQ(thread.pages[0].saved, "2026-12-17");
        EXPECT_EQ(thread.pages[1].saved, "");
    }
}
