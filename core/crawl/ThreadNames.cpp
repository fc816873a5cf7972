#include "core/crawl/ThreadNames.h"

#include "core/crawl/ThreadRecord.h"
#include "platform/files/Files.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace threadnames {

namespace {

// A record as last read, kept while its file keeps its size and time: a
// folder of many threads is read once per run, not once per task.
struct Known {
    fs::file_time_type time;
    std::uintmax_t size = 0;
    bool read = false; // false: not a record
    ThreadRecord record;
};

std::mutex g_knownMutex;
std::map<std::string, Known> g_known; // by record file (file-system path)

// The name of a record file inside its ".skarrow" folder.
std::string RecordName(const std::string& recordPath)
{
    const std::size_t cut = recordPath.find_last_of("\\/");
    return cut == std::string::npos ? recordPath : recordPath.substr(cut + 1);
}

// The records of the threads saved into folder itself (its ".skarrow"),
// by record file name, except ownRecord's.
std::vector<ThreadRecord> OtherRecords(const std::string& folder, const std::string& ownRecord)
{
    // The records' folder as the one rule for record paths names it.
    const fs::path records =
        fs::path(platform::ToPosixPath(threadrecord::RecordPath(folder, std::string()).c_str()))
            .parent_path();
    const std::string own = RecordName(ownRecord);
    std::vector<ThreadRecord> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(records, ec)) {
        const fs::path& path = entry.path();
        if (path.extension() != ".json" || !entry.is_regular_file(ec) ||
            path.filename().string() == own)
            continue;
        const std::uintmax_t size = entry.file_size(ec);
        const fs::file_time_type time = entry.last_write_time(ec);
        std::lock_guard<std::mutex> lock(g_knownMutex);
        Known& known = g_known[path.string()];
        if (!known.read || known.size != size || known.time != time) {
            known = Known{};
            known.size = size;
            known.time = time;
            known.read = threadrecord::Load(path.string(), known.record);
        }
        if (known.read)
            found.push_back(known.record);
    }
    return found;
}

void AddPages(const ThreadRecord& record, std::set<std::string>& names)
{
    for (const ThreadRecordPage& page : record.pages)
        names.insert(page.file);
}

} // namespace

std::string StemOf(const ThreadRecord& record)
{
    if (record.pages.empty())
        return {};
    const ThreadRecordPage& first = record.pages.front();
    std::string stem = first.file.substr(0, first.file.rfind('.'));
    std::string suffix = "_"; // appended: see GCC bug 105651 (-Wrestrict at -O3)
    suffix += std::to_string(first.number);
    if (first.number > 1 && stem.size() > suffix.size() &&
        stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
        stem.resize(stem.size() - suffix.size());
    return stem;
}

std::set<std::string> OthersPages(const std::string& folder, const std::string& ownRecord)
{
    std::set<std::string> names;
    for (const ThreadRecord& record : OtherRecords(folder, ownRecord))
        AddPages(record, names);
    return names;
}

std::set<std::string> OthersNames(const std::string& folder, const std::string& ownRecord)
{
    const std::vector<ThreadRecord> others = OtherRecords(folder, ownRecord);
    // A view avoids the pages of every thread but its own, this task's
    // thread's (as recorded) included. Page names (UTF-8) by the thread
    // that owns them: an index of others, -1 for this task's thread.
    std::map<std::string, long> owners;
    ThreadRecord own;
    if (threadrecord::Load(ownRecord, own)) {
        for (const ThreadRecordPage& page : own.pages)
            owners.emplace(page.file, -1);
    }
    for (std::size_t i = 0; i < others.size(); ++i) {
        for (const ThreadRecordPage& page : others[i].pages)
            owners.emplace(page.file, static_cast<long>(i));
    }
    std::set<std::string> names;
    for (std::size_t i = 0; i < others.size(); ++i) {
        AddPages(others[i], names);
        book::SavedThread thread;
        thread.stem = StemOf(others[i]);
        if (thread.stem.empty())
            continue;
        thread.isOthersPage = [&owners, i](const std::string& name) {
            const auto owner = owners.find(name);
            return owner != owners.end() && owner->second != static_cast<long>(i);
        };
        for (const std::string& view :
             {thread.IndexFile(), thread.FullTextFile(), thread.BookFile()})
            names.insert(view);
    }
    return names;
}

} // namespace threadnames
