// What a crawl tells its front end, as values: a task began, a page was
// saved, a picture ended, the run is over. The crawl thread sends each event
// once, in the order things happen, through CGrabHost::Tell; the front ends
// turn them into status lines with the one message table
// (core/crawl/CrawlMessages.h) and take their counts, progress and exit status
// from the events themselves, never from the lines' texts.
//
// Texts (addresses, paths, reasons) are UTF-8, as the crawl keeps them.
#pragma once

#include <string>
#include <vector>

#include <cstdint>
#include <string>
#include <variant>

namespace crawl {

// What one run did, counted by the crawl thread as it goes and told once in
// the run's summary.
struct CrawlTally {
    int threadsSaved = 0;
    int threadsFailed = 0;
    int pagesWritten = 0;
    int picturesSaved = 0;
    int picturesSkipped = 0; // saved before, or addresses that name no file
    int picturesFailed = 0;
    // Of the pages written by a run that continues saved threads (an
    // update): pages its records did not have, and pages they had whose
    // file changed. Told only when update is set.
    bool update = false;
    int pagesAdded = 0;
    int pagesUpdated = 0;
    // The user stopped the run before every task had run to its end.
    bool stopped = false;
};

// The front end's own moments around a run: its thread starts, the user asks
// it to stop, it has ended.
struct RunStarting {};
struct StopAsked {};
struct RunStopped {};

// A task begins at its (web) address.
struct TaskStarted {
    std::string address;
};
// A task whose address is no http or https address: it fails at once.
struct TaskRefused {
    std::string address; // as typed
};
// A saved thread continues at page `page` of its record, at `address`;
// fileGone: that page's file was deleted, so it is saved again.
struct ThreadContinued {
    int page = 0;
    std::string address;
    bool fileGone = false;
};
// A line made elsewhere whole (the save folder's problem), told as it is.
struct StatusLine {
    std::string text;
};
// A page's load never reached the reader; reason may be empty.
struct PageNotOpened {
    std::string address;
    std::string reason;
};
// A page's request failed for a while and is tried again after `seconds`:
// the attempt-th of `retries` retries. page: the number the page is
// expected to have (0 when not known yet, for a task's first page).
struct PageRetry {
    int page = 0;
    std::string address;
    std::string reason;
    int seconds = 0;
    int attempt = 1;
    int retries = 1;
};
// A picture's request failed for a while and is tried again.
struct PictureRetry {
    std::string address;
    std::string reason;
    int seconds = 0;
    int attempt = 1;
    int retries = 1;
};
// The forum answered a page with its login (its login page, a redirect to
// it, or 403): the task ends.
struct LoginNeeded {
    std::string address;
};
// The run's network settings cannot be used (a cookie file that cannot be
// read): no task runs.
struct NetworkNotReady {
    std::string problem;
};
// A page's file could not be written, and why.
struct FileNotWritten {
    std::string path;
    std::string reason;
};
// The reader ended a task's page with a result code (core/save/ResultCodes.h).
struct PageNotRead {
    std::string task;
    int code = 0;
    std::string description;
};
// The task's first page is read: it starts at page `first` of `last`, and
// walks up to page `end` (0: to `last`; the command line's --until-page).
struct ThreadOpened {
    int first = 0;
    int last = 0;
    int end = 0;
    std::string title; // the thread's title as its page shows it (may be empty)
};
// Page n of the thread's `last` pages is saved to path; the task started at
// page `first` and ends at `end` (0: at `last`).
struct PageSaved {
    int n = 0;
    int last = 0;
    int first = 0;
    std::string path;
    int end = 0;
};
// The last page a task walks to: its end when one is set and comes before
// the thread's last page, else the last (never before the first).
inline int WalkEnd(int first, int last, int end)
{
    const int wanted = end > 0 && end < last ? end : last;
    return wanted < first ? first : wanted;
}
// Page n had no post of the starter and its file was deleted.
struct PageDeleted {
    int n = 0;
};
// The task's only page, n, is saved to path.
struct SinglePageSaved {
    int n = 0;
    std::string path;
};
// The task's address led to no thread page at all.
struct NoThreadAtAddress {};

// A picture's bytes so far while it downloads: told at most about once a
// second, from the download's own thread; the front end must not wait for
// the user in it.
struct TransferProgress {
    std::string address;
    std::uint64_t bytes = 0;
};

// A picture's download begins.
struct PictureStarted {
    std::string address;
};
enum class PictureEnd {
    Saved,       // downloaded whole
    Failed,      // reason says why
    Unnamed,     // the address names no file: skipped
    SavedBefore, // saved whole before (this run or an earlier one): not fetched
};
struct PictureDone {
    PictureEnd end = PictureEnd::Saved;
    std::string address; // told for SavedBefore
    std::string reason;  // told for Failed; may be empty
};

// The thread record's troubles: the page that named the thread belongs to
// another saved thread, or the record file could not be written.
struct RecordOfOtherThread {
    int page = 0;
    std::string path;
};
struct RecordNotSaved {
    std::string error;
};
// The thread's views, built from its record after the task.
enum class View { FullText, NavigationBars, Book, Index };
struct ViewNotWritten {
    View view = View::Index;
    std::string error; // the writer's message, naming the file
};
struct BookWritten {
    std::string path;
};

// What a task of an update changed in its thread: pages added, pages saved
// before whose file changed.
struct ThreadUpdated {
    int added = 0;
    int updated = 0;
};

// A task's thread is saved (whole or in part): where its files are. Empty
// paths: that view was not written.
struct ThreadSaved {
    std::string title;
    std::string folder;
    std::string indexPage; // the index page, or the whole text in text mode
    std::string book;
};

// A task has ended; failed: in failure (the exit status counts it).
struct TaskDone {
    bool failed = false;
};
// The run is over: its tally, how long it took, the folders written
// (joined with "、").
struct RunSummary {
    CrawlTally tally;
    long long seconds = 0;
    std::string folders;
};

using CrawlEvent =
    std::variant<RunStarting, StopAsked, RunStopped, TaskStarted, TaskRefused, ThreadContinued,
                 StatusLine, PageNotOpened, PageRetry, PictureRetry, LoginNeeded, NetworkNotReady,
                 FileNotWritten, PageNotRead, ThreadOpened, PageSaved, PageDeleted, SinglePageSaved,
                 NoThreadAtAddress, TransferProgress, PictureStarted, PictureDone,
                 RecordOfOtherThread, RecordNotSaved, ViewNotWritten, BookWritten, ThreadSaved,
                 ThreadUpdated, TaskDone, RunSummary>;

} // namespace crawl
