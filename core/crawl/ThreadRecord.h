// The record a saved thread keeps beside its pages, so that a later run can
// continue it from its last saved page (the update) and the book and index
// builders know which file holds which page.
//
// One JSON file per thread in the hidden ".skarrow" folder of the folder
// that holds the thread's pages, named after the thread's first page
// address, so that several threads saved into one folder keep apart
// records. The file is UTF-8, like every text of ThreadRecord. Page files
// are kept as names relative to the record's output folder, so a saved
// folder can be moved as a whole.
//
// This is the one place that reads and writes the records (and the one
// user of the JSON library).
#pragma once

#include <set>
#include <string>
#include <vector>

struct ThreadRecordPage {
    int number = 0;
    std::string address;              // the page's address
    std::string file;                 // file name in the output folder
    std::vector<std::string> authors; // authors of the page's kept posts, in order
    // The first kept post's date as the forum shows it. noted: the
    // crawl noted date and authors from the page (records of older versions
    // did not: the views then read them from the page file).
    std::string date;
    bool noted = false;
    // The day the page was saved, local time "YYYY-MM-DD"; empty in
    // records of older versions.
    std::string saved;
};

struct ThreadRecord {
    std::string firstPageUrl; // the thread's first page
    std::string title;        // the page title
    std::string starter;      // the thread starter; empty when not known
    // The settings the pages were saved with.
    bool text = false;
    bool onlyStarter = false;
    bool skipWithoutStarter = false;
    bool pictures = true;
    int minText = 0;
    // Saved pages by ascending number, each number once.
    std::vector<ThreadRecordPage> pages;

    // Adds page, replacing the entry of the same number.
    void SetPage(const ThreadRecordPage& page);
    // Drops the entry of number (a page deleted as wanted by the filters).
    void RemovePage(int number);
    // The saved page of the highest number; nullptr when none.
    const ThreadRecordPage* LastPage() const;
    // True when address is the first page's or that of a saved page.
    bool Knows(const std::string& address) const;
};

namespace threadrecord {

// The record file of the thread whose first page is firstPageUrl, saved
// into outDir: outDir/.skarrow/thread-<id>.json, where <id> is
// stable for the address. The parts are joined with the separator outDir
// already uses: '/' for the folders the program makes today, '\\' for a
// folder written with backslashes (or with no separator at all); the file
// layer takes either.
std::string RecordPath(const std::string& outDir, const std::string& firstPageUrl);
// The output folder of a record file (the parent of its ".skarrow").
std::string OutputDirOf(const std::string& recordPath);

// Reads a record. False (record untouched) when the file is missing or is
// not a record; error then says why.
bool Load(const std::string& recordPath, ThreadRecord& record, std::string* error = nullptr);
// True when the record file exists (a record that Load refuses is still
// one: it is reported, not passed over as if there were none).
bool Exists(const std::string& recordPath);
// Writes the record whole (temporary file and rename), making the
// ".skarrow" folder when needed. False when it could not be written; error
// then says why.
bool Save(const std::string& recordPath, const ThreadRecord& record, std::string* error = nullptr);

enum class UpdateResult {
    Written,
    Failed,      // not written; error says why
    OtherThread, // the record on disk holds another page under the naming page's number
};

// Writes record as one of several runs that may update the same file at
// once: under the lock of its output folder, the record on disk is read
// again, and when it is of the same thread and was saved with the same
// settings, its pages that changed does not name (pages another run added
// meanwhile, pages of earlier runs) are kept beside record's; record
// becomes the whole that was written. A record on disk saved with other
// settings (or damaged) is replaced.
//
// namingNumber/namingAddress: the page that named the thread (its "首页"
// link gave the first page address) when the record's identity comes from
// a loaded page; 0 when it comes from a record. When the record on disk
// holds another address under that number, the page is not this thread's:
// nothing is written and the result is OtherThread.
UpdateResult Update(const std::string& recordPath, ThreadRecord& record,
                    const std::set<int>& changed, int namingNumber,
                    const std::string& namingAddress, std::string* error = nullptr);

// The record files in folder's ".skarrow" and in those of its direct
// sub-folders (the thread folders), sorted by path.
std::vector<std::string> FindRecords(const std::string& folder);

// The record among those of folders (each searched as FindRecords does, in
// the given order) that knows address (ThreadRecord::Knows). False when
// none does; records that cannot be read are passed over (the update
// reports them when it gathers its tasks). folder, when given, gets the
// one of folders the record was found in.
bool FindFor(const std::vector<std::string>& folders, const std::string& address,
             std::string& recordPath, ThreadRecord& record, std::string* folder = nullptr);

// The tasks of an update run. Each of args is a folder (every thread
// recorded in it, found as FindRecords does, is continued) or else a thread
// address (continued when a record knows it, else crawled as usual); no
// args: every thread recorded in saveDir. tasks gets the addresses to run,
// folders the only folders to search for their records: the folders
// given, then saveDir when an address is given, or saveDir alone without
// args. A record that cannot be read adds a line to problems (which record
// and why) and no task. False with error when a folder holds no record at
// all.
bool UpdateTasks(const std::string& saveDir, const std::vector<std::string>& args,
                 std::vector<std::string>& tasks, std::vector<std::string>& folders,
                 std::vector<std::string>& problems, std::string& error);

} // namespace threadrecord
