/*
 * Reads and writes the JSON record each saved thread keeps in the hidden folder beside its pages,
 * merges it with the copy on disk under a folder lock, and finds records for an update run. Load
 * checks the whole document before it touches the caller's record, and drops pages whose number or
 * file name it will not accept. SetPage keeps pages ascending with each number once, which
 * LastPage relies on and which Save writes out in that order. Update takes the output folder's
 * lock, loads the disk record again and folds in the pages the caller did not change, then calls
 * Save. FindRecords scans a folder and its direct sub-folders; FindFor and UpdateTasks build on
 * it.
 */
#include "core/crawl/ThreadRecord.h"

#include "platform/files/CWholeFile.h"
#include "platform/files/Files.h"
#include "platform/files/FolderLock.h"
#include "platform/files/RegularFile.h"
#include "platform/text/StableHash.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Written into every record; a record of a later, unknown format is left
// alone rather than misread.
constexpr int kFormat = 1;
// The name RecordPath puts between the output folder and the record file; OutputDirOf relies on
// this single level when it cuts two path parts.
constexpr const char* kFolder = ".skarrow";

// A value of any other JSON type, null included, reads as the empty string.
std::string String(const json& value)
{
    return value.is_string() ? value.get<std::string>() : std::string();
}

// Members of the wrong type read as the default: a record edited by hand
// never throws.
bool Flag(const json& object, const char* key, bool fallback)
{
    const auto at = object.find(key);
    return at != object.end() && at->is_boolean() ? at->get<bool>() : fallback;
}

// Only integer JSON numbers count: 2.0 or "2" reads as the fallback.
int Number(const json& object, const char* key, int fallback)
{
    const auto at = object.find(key);
    return at != object.end() && at->is_number_integer() ? at->get<int>() : fallback;
}

std::string Text(const json& object, const char* key)
{
    const auto at = object.find(key);
    return at != object.end() ? String(*at) : std::string();
}

// The static null value lets callers test is_object or is_array on a key that is missing, without
// a special case and without copying.
const json& Member(const json& object, const char* key)
{
    static const json none;
    const auto at = object.find(key);
    return at != object.end() ? *at : none;
}

// A page file must stay a plain name inside the output folder whatever the
// record says (a record is a file anyone can edit).
bool IsPlainName(const std::string& name)
{
    // For example "page_2.html" passes, while "a/b", "..\x", "." and "" are refused.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/") == std::string::npos;
}

} // namespace

// lower_bound needs pages to be ascending by number. With pages 1 and 3, SetPage of 2 is inserted
// between them, and SetPage of 3 replaces the existing entry.
void ThreadRecord::SetPage(const ThreadRecordPage& page)
{
    auto at = std::lower_bound(pages.begin(), pages.end(), page.number,
                               [](const ThreadRecordPage& p, int n) { return p.number < n; });
    if (at != pages.end() && at->number == page.number)
        *at = page;
    else
        pages.insert(at, page);
}

// A number that is not present leaves pages unchanged. The remaining pages keep their order.
void ThreadRecord::RemovePage(int number)
{
    pages.erase(std::remove_if(pages.begin(), pages.end(),
                               [number](const ThreadRecordPage& p) { return p.number == number; }),
                pages.end());
}

const ThreadRecordPage* ThreadRecord::LastPage() const
{
    // back() is the highest number only because SetPage keeps pages ascending.
    return pages.empty() ? nullptr : &pages.back();
}

bool ThreadRecord::Knows(const std::string& address) const
{
    // An empty address never matches, even when a hand-edited record holds a page with an empty
    // address.
    if (address.empty())
        return false;
    if (address == firstPageUrl)
        return true;
    return std::any_of(pages.begin(), pages.end(),
                       [&](const ThreadRecordPage& p) { return p.address == address; });
}

namespace threadrecord {

std::string RecordPath(const std::string& outDir, const std::string& firstPageUrl)
{
    // 16 hex digits plus the terminator. The zero padding keeps every id the same length, so a
    // hash of 0x1f gives "000000000000001f".
    char id[17];
    std::snprintf(id, sizeof id, "%016llx",
                  static_cast<unsigned long long>(platform::Fnv1a64(firstPageUrl)));
    // Joined with '/'. An old "\\" separator is turned into '/' first, by
    // the rule of the file layer.
    std::string dir = platform::ToPosixPath(outDir.c_str());
    // "out/" and "out" give the same path. An outDir of "/" alone becomes empty and yields
    // "/.skarrow/thread-<id>.json".
    while (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    return dir + "/" + kFolder + "/thread-" + id + ".json";
}

std::string OutputDirOf(const std::string& recordPath)
{
    std::string dir = recordPath;
    // Drops two path parts: "out/.skarrow/thread-x.json" becomes "out/.skarrow", then "out". With
    // no separator left, the result is empty.
    for (int up = 0; up < 2; ++up) {
        const std::size_t cut = dir.find_last_of("\\/");
        dir = cut == std::string::npos ? std::string() : dir.substr(0, cut);
    }
    return dir;
}

bool Load(const std::string& recordPath, ThreadRecord& record, std::string* error)
{
    // The record itself only: no link, FIFO or device under its name.
    std::string bytes;
    int code = 0;
    if (!platform::ReadRegularFile(platform::ToPosixPath(recordPath.c_str()), bytes,
                                   platform::kMaxSavedFileBytes, platform::Links::Refuse, &code)) {
        if (error != nullptr)
            *error = std::string("无法读取记录文件（") + platform::DescribeFileError(code) + "）";
        return false;
    }
    const json doc = json::parse(bytes, nullptr, false);
    // Parsing does not throw; bad JSON gives a discarded value. The checks run in order: a missing
    // or non-integer format reads as 0 and is reported as having no usable format number, a newer
    // one as too new.
    const char* refused = nullptr;
    if (doc.is_discarded() || !doc.is_object())
        refused = "记录文件已损坏：不是完整的 JSON 对象";
    else if (const int format = Number(doc, "format", 0); format > kFormat)
        refused = "记录文件的格式比本程序新，无法读取";
    else if (format != kFormat)
        refused = "记录文件已损坏：没有可用的格式号";
    else if (!Member(doc, "firstPage").is_string())
        refused = "记录文件已损坏：没有首页地址";
    if (refused != nullptr) {
        if (error != nullptr)
            *error = refused;
        return false;
    }

    // Filled here and moved into record only at the end. Settings that are absent or not an object
    // keep the struct defaults, which have pictures on.
    ThreadRecord read;
    read.firstPageUrl = Text(doc, "firstPage");
    read.title = Text(doc, "title");
    read.starter = Text(doc, "starter");
    const json& settings = Member(doc, "settings");
    if (settings.is_object()) {
        read.text = Flag(settings, "text", false);
        read.onlyStarter = Flag(settings, "onlyStarter", false);
        read.skipWithoutStarter = Flag(settings, "skipWithoutStarter", false);
        read.pictures = Flag(settings, "pictures", true);
        read.minText = Number(settings, "minText", 0);
    }
    const json& pages = Member(doc, "pages");
    if (pages.is_array()) {
        for (const json& p : pages) {
            if (!p.is_object())
                continue;
            ThreadRecordPage page;
            page.number = Number(p, "number", 0);
            page.address = Text(p, "address");
            page.file = Text(p, "file");
            // A page with number below 1 or an unsafe file name is dropped whole. Its address is
            // not checked and may be empty.
            if (page.number < 1 || !IsPlainName(page.file))
                continue;
            const json& authors = Member(p, "authors");
            if (authors.is_array()) {
                for (const json& a : authors) {
                    if (a.is_string())
                        page.authors.push_back(String(a));
                }
            }
            // noted depends only on the date being a string, so an empty date still counts as
            // noted. Save writes "date" only when noted, so this survives a load and save.
            if (const json& date = Member(p, "date"); date.is_string()) {
                page.date = String(date);
                page.noted = true;
            }
            page.saved = Text(p, "saved");
            // Through SetPage, a later entry with a number already seen replaces the earlier one,
            // and the file's page order does not matter.
            read.SetPage(page);
        }
    }
    record = std::move(read);
    return true;
}

bool Save(const std::string& recordPath, const ThreadRecord& record, std::string* error)
{
    json pages = json::array();
    for (const ThreadRecordPage& p : record.pages) {
        json page = {
            {"number", p.number}, {"address", p.address}, {"file", p.file}, {"authors", p.authors}};
        if (p.noted)
            page["date"] = p.date;
        if (!p.saved.empty())
            page["saved"] = p.saved;
        pages.push_back(std::move(page));
    }
    const json doc = {{"format", kFormat},
                      {"firstPage", record.firstPageUrl},
                      {"title", record.title},
                      {"starter", record.starter},
                      {"settings",
                       {{"text", record.text},
                        {"onlyStarter", record.onlyStarter},
                        {"skipWithoutStarter", record.skipWithoutStarter},
                        {"pictures", record.pictures},
                        {"minText", record.minText}}},
                      {"pages", pages}};
    // Texts that are no valid UTF-8 (a title cut inside a character) are
    // replaced rather than failing the record.
    const std::string text = doc.dump(1, '\t', false, json::error_handler_t::replace) + "\n";

    const std::string posix = platform::ToPosixPath(recordPath.c_str());
    // The parent of the record file is the hidden folder, which is created here when it is
    // missing.
    const fs::path folder = fs::path(posix).parent_path();
    // A link in the hidden folder's place would move the record out of the
    // save folder: refused.
    int folderError = 0;
    if (!platform::MakePlainFolder(folder.string(), &folderError)) {
        if (error != nullptr)
            *error = std::string(platform::DescribeFileError(folderError)) + "：" + folder.string();
        return false;
    }
    CWholeFile file;
    // A record saved again after a page that changed nothing stays as it is.
    file.SetKeepUnchanged(true);
    // The first failing step stops the chain, and file.Error() gives the reason for whichever step
    // failed.
    if (!file.OpenPosix(posix) || !file.Write(text.data(), text.size()) || !file.Commit()) {
        if (error != nullptr)
            *error = std::string(platform::DescribeFileError(file.Error())) + "：" + recordPath;
        return false;
    }
    return true;
}

bool Exists(const std::string& recordPath)
{
    std::error_code ec;
    // symlink_status makes a link under the record's name, even a dangling one, count as existing.
    // A status error reads as not found, so the result is false.
    return fs::exists(fs::symlink_status(platform::ToPosixPath(recordPath.c_str()), ec));
}

UpdateResult Update(const std::string& recordPath, ThreadRecord& record,
                    const std::set<int>& changed, int namingNumber,
                    const std::string& namingAddress, std::string* error)
{
    const std::string posix = platform::ToPosixPath(recordPath.c_str());
    const fs::path folder = fs::path(posix).parent_path();
    std::error_code ec;
    // Errors are ignored here; a folder that cannot be made shows up when Save fails. The lock is
    // taken on the folder above it, the output folder.
    fs::create_directory(folder, ec);
    // Held from reading the record on disk to writing it back: a run that
    // writes in between would lose its pages. The lock is the output
    // folder's (the record folder holds records only).
    platform::FolderLock lock;
    if (!lock.Lock(folder.parent_path().string())) {
        if (error != nullptr)
            *error = std::string(platform::DescribeFileError(lock.Error())) + "：" +
                     folder.parent_path().string();
        return UpdateResult::Failed;
    }

    ThreadRecord disk;
    // Loaded without an error message: a record on disk that is damaged, of another thread or
    // missing is simply replaced by record.
    if (Load(recordPath, disk) && disk.firstPageUrl == record.firstPageUrl) {
        if (namingNumber > 0) {
            const auto at =
                std::find_if(disk.pages.begin(), disk.pages.end(),
                             [&](const ThreadRecordPage& p) { return p.number == namingNumber; });
            // Only a different, non-empty address stored under the naming number stops the write.
            // A missing page or an empty address lets it go ahead.
            if (at != disk.pages.end() && !at->address.empty() && at->address != namingAddress)
                return UpdateResult::OtherThread;
        }
        const bool sameSettings =
            disk.text == record.text && disk.onlyStarter == record.onlyStarter &&
            disk.skipWithoutStarter == record.skipWithoutStarter &&
            disk.pictures == record.pictures && disk.minText == record.minText;
        // With other settings on disk, none of the disk pages are kept and record is written as it
        // is.
        if (sameSettings) {
            // Every disk page outside changed overwrites record's entry of that number. For
            // example, with changed {3}, disk pages 1, 2, 3 and record pages 2, 3, the result is 1
            // and 2 from disk and 3 from record.
            for (const ThreadRecordPage& page : disk.pages) {
                if (changed.count(page.number) == 0)
                    record.SetPage(page);
            }
            // The caller's title and starter win unless they are empty.
            if (record.title.empty())
                record.title = disk.title;
            if (record.starter.empty())
                record.starter = disk.starter;
        }
    }
    return Save(recordPath, record, error) ? UpdateResult::Written : UpdateResult::Failed;
}

std::vector<std::string> FindRecords(const std::string& folder)
{
    std::vector<std::string> found;
    const fs::path root = platform::ToPosixPath(folder.c_str());
    auto collect = [&](const fs::path& dir) {
        std::error_code ec;
        // A missing hidden folder sets ec and yields no entries, so a folder without records adds
        // nothing.
        for (const auto& entry : fs::directory_iterator(dir / kFolder, ec)) {
            const fs::path& p = entry.path();
            if (p.extension() == ".json" && entry.is_regular_file(ec))
                found.push_back(p.string());
        }
    };
    collect(root);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        // Only direct sub-folders that are not links are searched. The root's own hidden folder is
        // skipped because collect(root) has already read it.
        if (entry.is_directory(ec) && !entry.is_symlink(ec) && entry.path().filename() != kFolder)
            collect(entry.path());
    }
    // Sorting gives a fixed order, so FindFor returns the first matching record by path within
    // each folder.
    std::sort(found.begin(), found.end());
    return found;
}

bool FindFor(const std::vector<std::string>& folders, const std::string& address,
             std::string& recordPath, ThreadRecord& record, std::string* folder)
{
    for (const std::string& searched : folders) {
        // Folders are searched in the given order and paths in sorted order; the first loadable
        // record that knows the address wins.
        for (const std::string& path : FindRecords(searched)) {
            ThreadRecord candidate;
            if (Load(path, candidate) && candidate.Knows(address)) {
                recordPath = path;
                record = std::move(candidate);
                if (folder != nullptr)
                    *folder = searched;
                return true;
            }
        }
    }
    return false;
}

bool UpdateTasks(const std::string& saveDir, const std::vector<std::string>& args,
                 std::vector<std::string>& tasks, std::vector<std::string>& folders,
                 std::vector<std::string>& problems, std::string& error)
{
    // Only the folders named are searched: a copy of the thread elsewhere
    // (in the save folder, say) is not the one the user asked for.
    auto addFolder = [&](const std::string& folder) {
        const std::vector<std::string> records = FindRecords(folder);
        for (const std::string& path : records) {
            ThreadRecord record;
            std::string why;
            if (!Load(path, record, &why)) {
                problems.push_back("无法使用帖子记录 " + path + "：" + why);
                continue;
            }
            // A thread recorded in several folders gives a single task.
            if (std::find(tasks.begin(), tasks.end(), record.firstPageUrl) == tasks.end())
                tasks.push_back(record.firstPageUrl);
        }
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
        // Counts record files found, readable or not, so a folder holding only damaged records is
        // not an error; its records appear in problems instead.
        return !records.empty();
    };
    // With no args, the save folder is both the only source of tasks and the only folder searched.
    if (args.empty()) {
        if (!addFolder(saveDir)) {
            error = "保存文件夹里没有保存过的帖子：" + saveDir;
            return false;
        }
        return true;
    }
    bool addresses = false;
    for (const std::string& arg : args) {
        std::error_code ec;
        // Any argument that is not an existing folder, a mistyped folder path included, is taken
        // as a thread address.
        if (fs::is_directory(platform::ToPosixPath(arg.c_str()), ec)) {
            if (!addFolder(arg)) {
                error = "文件夹里没有保存过的帖子：" + arg;
                return false;
            }
        } else {
            tasks.push_back(arg);
            addresses = true;
        }
    }
    // An address is looked up in the folders given and in the save folder.
    if (addresses && std::find(folders.begin(), folders.end(), saveDir) == folders.end())
        folders.push_back(saveDir);
    return true;
}

} // namespace threadrecord
