// What a crawl tells its front end, as values: a task began, a page was
// saved, a picture ended, the run is over. The crawl thread sends each event
// once, in the order things happen, through CGrabHost::Tell; the front ends
// turn them into status lines with the one message table
// (crawl/CrawlMessages.h) and take their counts, progress and exit status
// from the events themselves, never from the lines' texts.
//
// Texts (addresses, paths, reasons) are UTF-8, as the crawl keeps them.
#pragma once

#include "platform/text/CString.h"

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
    CString address;
};
// A task whose address is no http or https address: it fails at once.
struct TaskRefused {
    CString address; // as typed
};
// A saved thread continues at page `page` of its record, at `address`;
// fileGone: that page's file was deleted, so it is saved again.
struct ThreadContinued {
    int page = 0;
    CString address;
    bool fileGone = false;
};
// A line made elsewhere whole (the save folder's problem), told as it is.
struct StatusLine {
    CString text;
};
// A page's load never reached the reader; reason may be empty.
struct PageNotOpened {
    CString address;
    CString reason;
};
// A page's file could not be written, and why.
struct FileNotWritten {
    CString path;
    CString reason;
};
// The reader ended a task's page with a result code (output/ResultCodes.h).
struct PageNotRead {
    CString task;
    int code = 0;
    CString description;
};
// The task's first page is read: it starts at page `first` of `last`.
struct ThreadOpened {
    int first = 0;
    int last = 0;
    std::string title; // the thread's title as its page shows it (may be empty)
};
// Page n of the thread's `last` pages is saved to path; the task started at
// page `first`.
struct PageSaved {
    int n = 0;
    int last = 0;
    int first = 0;
    CString path;
};
// Page n had no post of the starter and its file was deleted.
struct PageDeleted {
    int n = 0;
};
// The task's only page, n, is saved to path.
struct SinglePageSaved {
    int n = 0;
    CString path;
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
    CString address;
};
enum class PictureEnd {
    Saved,       // downloaded whole
    Failed,      // reason says why
    Unnamed,     // the address names no file: skipped
    SavedBefore, // saved whole before (this run or an earlier one): not fetched
};
struct PictureDone {
    PictureEnd end = PictureEnd::Saved;
    CString address; // told for SavedBefore
    CString reason;  // told for Failed; may be empty
};

// The thread record's troubles: the page that named the thread belongs to
// another saved thread, or the record file could not be written.
struct RecordOfOtherThread {
    int page = 0;
    CString path;
};
struct RecordNotSaved {
    CString error;
};
// The thread's views, built from its record after the task.
enum class View { FullText, NavigationBars, Book, Index };
struct ViewNotWritten {
    View view = View::Index;
    CString error; // the writer's message, naming the file
};
struct BookWritten {
    CString path;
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
    CString folders;
};

using CrawlEvent =
    std::variant<RunStarting, StopAsked, RunStopped, TaskStarted, TaskRefused, ThreadContinued,
                 StatusLine, PageNotOpened, FileNotWritten, PageNotRead, ThreadOpened, PageSaved,
                 PageDeleted, SinglePageSaved, NoThreadAtAddress, TransferProgress, PictureStarted,
                 PictureDone, RecordOfOtherThread, RecordNotSaved, ViewNotWritten, BookWritten,
                 ThreadSaved, TaskDone, RunSummary>;

} // namespace crawl
