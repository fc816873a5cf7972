#include "core/crawl/GrabThreadProc.h"

#include "core/book/PageNavBar.h"
#include "core/book/SavedPageReader.h"
#include "core/crawl/GrabHost.h"
#include "core/crawl/PictureDownloads.h"
#include "core/crawl/ThreadNames.h"
#include "core/crawl/ThreadRecord.h"
#include "core/crawl/ThreadViews.h"
#include "core/crawl/ThreadWalk.h"
#include "core/log/CLog.h"
#include "core/save/PageWriter.h"
#include "core/save/ResultCodes.h"
#include "core/settings/AppLocations.h"
#include "core/settings/CGrabConfig.h"
#include "platform/files/CWholeFile.h"
#include "platform/files/Files.h"
#include "platform/net/BrowserCookies.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetworkSettings.h"
#include "platform/net/Url.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The record of a task's thread: found before the task starts when the
// thread is continued, else made at its first saved page. The thread is
// fixed once, by the continued record or by the first page the task saved
// (its "首页" link, or its own address when it has none); a later page that
// names another first page does not move the record.
struct TaskRecord {
    ThreadRecord record;
    std::string path;                                // the record file; empty until known
    bool unsaved = false;                            // pages noted since the file was last written
    std::chrono::steady_clock::time_point savedAt{}; // epoch: never written
    // The page numbers this task saved or dropped: only these replace what
    // the record on disk says (another run may add pages meanwhile).
    std::set<int> changed;
    // The page that named a new record's thread, checked against the record
    // on disk at the first write; 0 once written or for a continued thread.
    int namingNumber = 0;
    std::string namingAddress;
    // The page that named the thread belongs to another thread's record:
    // this task keeps no record.
    bool otherThread = false;
    // The folder the record was found in; empty for a new thread.
    std::string foundIn;
    // The page numbers the record had when the task began (files gone
    // included), and what the task changed of them: pages added, pages
    // whose file changed.
    std::set<int> before;
    int added = 0;
    int updated = 0;
};

// How far the record file may lag behind the pages saved. Written after
// every page, a record of N pages costs O(N) per page and a file creation
// with fsync each time; written at most once a second (and at the task's
// end), a run that ends abruptly (a crash, a power cut) leaves a record up
// to a second behind, and continuing it saves those pages again, the same
// way.
constexpr std::chrono::seconds kRecordLag{1};

// Writes the task's record when it has pages not yet written; a record
// that cannot be written costs the update, not the page: a status line
// says so.
void SaveRecord(CGrabHost& host, TaskRecord& task)
{
    if (!task.unsaved || task.path.empty())
        return;
    task.unsaved = false;
    // A thread that kept no page has no record to begin: it would make a
    // folder that holds nothing else. One that exists is brought up to date
    // (its last page may just have been dropped).
    if (task.record.pages.empty() && !threadrecord::Exists(task.path))
        return;
    task.savedAt = std::chrono::steady_clock::now();
    std::string error;
    switch (threadrecord::Update(task.path, task.record, task.changed, task.namingNumber,
                                 task.namingAddress, &error)) {
    case threadrecord::UpdateResult::Written:
        task.namingNumber = 0;
        break;
    case threadrecord::UpdateResult::OtherThread:
        host.Tell(crawl::RecordOfOtherThread{task.namingNumber, task.path.c_str()});
        task.otherThread = true;
        task.path.clear();
        break;
    case threadrecord::UpdateResult::Failed:
        host.Tell(crawl::RecordNotSaved{error.c_str()});
        break;
    }
}

// The record file of the task's thread in outDir: the one found or
// made already, else the one its first page will make.
std::string OwnRecordPath(const TaskRecord& task, const std::string& firstPageUrl,
                          const std::string& outDir)
{
    if (!task.path.empty())
        return task.path;
    const std::string& first =
        task.record.firstPageUrl.empty() ? firstPageUrl : task.record.firstPageUrl;
    return threadrecord::RecordPath(outDir, first);
}

// Lets the page writer tell the names other threads in a folder own (pages
// and views, per their records), read once per folder and task. firstPageUrl
// is the walk's, read when asked.
void KeepClearOfOtherThreads(PageWriter& writer, const TaskRecord& task,
                             const std::string& firstPageUrl)
{
    struct Seen {
        std::string folder;
        std::set<std::string> names;
        bool read = false;
    };
    auto seen = std::make_shared<Seen>();
    writer.SetOthersFileCheck(
        [seen, &task, &firstPageUrl](const std::string& folder, const std::string& name) {
            if (!seen->read || seen->folder != folder) {
                seen->folder = folder;
                seen->names =
                    threadnames::OthersNames(folder, OwnRecordPath(task, firstPageUrl, folder));
                seen->read = true;
            }
            return seen->names.count(name) != 0;
        });
}

// Writes the record when its last write is kRecordLag old (or it was never
// written) and pages were noted since.
void SaveRecordWhenDue(CGrabHost& host, TaskRecord& task)
{
    const auto now = std::chrono::steady_clock::now();
    if (task.savedAt == std::chrono::steady_clock::time_point{} || now - task.savedAt >= kRecordLag)
        SaveRecord(host, task);
}

// The day a page is saved, as the book's title page shows it, in the local
// time of the user who saved it. A day, not a time: runs of one day over
// the same pages leave the same record.
std::string LocalDayNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// Notes the page just handled in the task's record and writes the record
// whole when it is due, so that a run stopped after this page can be
// continued. While the page's pictures are still being fetched the record
// is not written: a record on disk lists only pages whose pictures are
// whole (or failed and said), so that a run killed meanwhile is continued
// from before this page and fetches them again. The walk writes it once
// they are told.
void NotePage(CGrabHost& host, const ThreadWalk& walk, TaskRecord& task, bool picturesPending)
{
    const SavedPage& saved = walk.Saved();
    const ThreadWalk::Thread& thread = walk.ThreadState();
    if (walk.DetourNext() || saved.path.empty() || task.otherThread)
        return;
    const CGrabConfig& config = walk.Writer().Settings();
    ThreadRecord& record = task.record;
    if (record.firstPageUrl.empty()) {
        record.firstPageUrl = thread.firstPageUrl;
        task.namingNumber = thread.currentPage;
        task.namingAddress = thread.pageUrl;
    }
    if (!saved.title.empty())
        record.title = saved.title;
    if (!thread.starter.empty())
        record.starter = thread.starter;
    else if (thread.currentPage == 1 && record.starter.empty())
        record.starter = thread.pageAuthor; // page 1's first post is the starter's
    record.text = config.m_bOnlyText;
    record.onlyStarter = config.m_bOnlyLz;
    record.skipWithoutStarter = config.m_bSkipWithoutLz;
    record.pictures = config.m_bDwImage;
    record.minText = config.m_bWordsFilter ? config.m_nMinText : 0;

    task.changed.insert(thread.currentPage);
    if (saved.deleted) {
        record.RemovePage(thread.currentPage);
    } else {
        ThreadRecordPage page;
        page.number = thread.currentPage;
        page.address = thread.pageUrl;
        page.file = saved.path.substr(saved.path.find_last_of("\\/") + 1);
        // Read with the rule the views read saved pages with, so that the
        // index need not open the page again.
        book::PageAuthors seen;
        for (const std::string& line : saved.authorLines)
            seen.Note(codepage::Utf8ToWide(line));
        page.noted = true;
        page.date = codepage::WideToUtf8(seen.firstDate);
        page.saved = LocalDayNow();
        for (const std::u16string& author : seen.authors)
            page.authors.push_back(codepage::WideToUtf8(author));
        record.SetPage(page);
    }

    if (task.path.empty())
        task.path = OwnRecordPath(task, thread.firstPageUrl, saved.folder);
    task.unsaved = true;
    // The first page makes the record at once; later ones within kRecordLag
    // of the last write wait for the next write or the task's end.
    if (!picturesPending)
        SaveRecordWhenDue(host, task);
}

// Looks for the record of task's thread when the settings ask to continue
// saved threads: in the run's record folders only when it names some (an
// update of given folders), else in the save folder. When found, the task
// starts at the record's last saved page (or at the first one whose file is
// gone, so that it is saved again) with every setting the thread was saved
// with, writes into the record's folder, and knows the starter without a
// detour to page 1. Returns the address the task starts at; nullopt when
// the record's address is no web address (the task then fails, said).
std::optional<std::string> PrepareContinue(CGrabHost& host, const std::string& task,
                                           const CGrabConfig& base, CGrabConfig& taskConfig,
                                           PageWriter& writer, std::string& starter,
                                           TaskRecord& found)
{
    if (!base.m_bContinueSaved)
        return task;
    std::vector<std::string> folders = base.m_recordFolders;
    if (folders.empty())
        folders.push_back(locations::SaveFolder(base.m_strSaveDir, host.m_front));
    if (!threadrecord::FindFor(folders, task, found.path, found.record, &found.foundIn))
        return task;

    ThreadRecord& record = found.record;
    for (const ThreadRecordPage& page : record.pages)
        found.before.insert(page.number);
    taskConfig = base;
    taskConfig.m_bOnlyText = record.text;
    taskConfig.m_bOnlyLz = record.onlyStarter;
    taskConfig.m_bSkipWithoutLz = record.skipWithoutStarter;
    taskConfig.m_bDwImage = record.pictures;
    taskConfig.m_bWordsFilter = record.minText > 0;
    taskConfig.m_nMinText = record.minText;
    writer.SetSettings(taskConfig);
    starter = record.starter;
    const std::string folder = threadrecord::OutputDirOf(found.path);
    writer.KeepInFolder(folder);
    // A page whose file is gone (deleted by the user) is no saved page: it
    // leaves the record and the task starts there to save it again.
    const ThreadRecordPage* restart = nullptr;
    std::vector<int> missing;
    std::vector<std::pair<int, std::string>> present; // page number, file
    for (const ThreadRecordPage& page : record.pages) {
        std::string path = folder;
        path += '/';
        path += page.file;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(platform::ToPosixPath(path.c_str()), ec)) {
            missing.push_back(page.number);
            if (restart == nullptr && !page.address.empty())
                restart = &page;
            continue;
        }
        present.emplace_back(page.number, std::move(path));
    }

    const ThreadRecordPage* last = restart != nullptr ? restart : record.LastPage();
    // The files saved before are this thread's own: a page saved now never
    // takes one of their names - but the page the task starts at is saved
    // again under its own (a page without a number of its own, such as the
    // one page of a one-page thread, would otherwise move to a new name).
    for (const auto& [number, path] : present) {
        if (last == nullptr || number != last->number)
            writer.NoteOwnFile(path);
    }
    if (last == nullptr || last->address.empty()) {
        for (int number : missing)
            record.RemovePage(number);
        return task;
    }
    const ThreadRecordPage start = *last;
    for (int number : missing) {
        record.RemovePage(number);
        found.changed.insert(number);
    }
    found.unsaved = !missing.empty();
    // The record is a file anyone can edit: its address is loaded only if
    // it is a web address, which the page walk checks for every load.
    host.Tell(crawl::ThreadContinued{start.number, start.address.c_str(), restart != nullptr});
    return start.address;
}

// A page written: into the run's tally and, for an update, as added or
// changed in the task's record.
void CountWritten(crawl::CrawlTally& tally, TaskRecord& task, int number, bool unchanged)
{
    ++tally.pagesWritten;
    if (task.before.count(number) == 0) {
        ++task.added;
        ++tally.pagesAdded;
    } else if (!unchanged) {
        ++task.updated;
        ++tally.pagesUpdated;
    }
}

// The run's network settings from its settings record; false, with problem
// set, when they cannot be used (a cookie file that cannot be read).
bool PrepareNetwork(const CGrabConfig& config, std::string& problem)
{
    platform::net::NetworkSettings settings;
    settings.retries = SettingInRange(config, &CGrabConfig::m_nRetries);
    settings.waitSeconds = SettingInRange(config, &CGrabConfig::m_nWait);
    settings.randomWait = config.m_bRandomWait;
    settings.maxReceiveSpeed = platform::net::ParseByteRate(config.m_limitRate).value_or(0);
    settings.maxHostConnections = SettingInRange(config, &CGrabConfig::m_nConnections);
    if (!config.m_cookiesFile.empty()) {
        const std::string file = platform::ToPosixPath(config.m_cookiesFile.c_str());
        if (!platform::net::CheckCookieFile(file, &problem))
            return false;
        settings.cookiesFile = file;
    }
    settings.cookieLines = config.m_cookieLines;
    if (!config.m_proxy.empty()) {
        if (!platform::net::IsProxyAddress(config.m_proxy)) {
            problem = "代理地址无效：" + platform::net::ProxyForDisplay(config.m_proxy);
            return false;
        }
        settings.proxy = config.m_proxy;
    }
    platform::net::SetNetworkSettings(std::move(settings));
    return true;
}

// Runs one task from its address to the thread's last page, counting into
// tally. Returns false when the task ended in failure.
bool RunTask(CGrabHost& host, crawl::CrawlTally& tally, const std::string& taskAddress,
             const std::string& startAddress, PageWriter& writer, const std::string& starter,
             TaskRecord& record)
{
    const std::stop_token stop = host.m_runStop.get_token();
    ThreadWalk walk(writer, startAddress, starter, stop);
    KeepClearOfOtherThreads(writer, record, walk.ThreadState().firstPageUrl);
    // The check refers to the walk: it goes with it.
    // A page saved for the first time gets the bar the thread's views would
    // give it if the walk goes on as the page says: the views then leave it
    // as it is (only a page whose neighbours turn out otherwise is written
    // again).
    writer.SetNewPageBar(
        [&record](int number, const std::string& path, const std::string& nextFile) {
            const std::size_t slash = path.rfind('/');
            ThreadRecord thread = record.record;
            ThreadRecordPage page;
            page.number = number;
            page.file = path.substr(slash + 1);
            thread.SetPage(page);
            if (!nextFile.empty()) {
                page.number = number + 1;
                page.file = nextFile;
                thread.SetPage(page);
            }
            const book::SavedThread saved =
                SavedThreadOf(thread, slash == std::string::npos ? "." : path.substr(0, slash));
            for (std::size_t i = 0; i < saved.pages.size(); ++i)
                if (saved.pages[i].number == number)
                    return book::PageNavBar::Render(saved, i);
            return std::string();
        });
    struct ForgetCheck {
        PageWriter& writer;
        ~ForgetCheck()
        {
            writer.SetOthersFileCheck(nullptr);
            writer.SetNewPageBar(nullptr);
        }
    } forgetCheck{writer};
    bool firstPagePending = true;
    bool singlePage = false;
    int startPage = 0;

    // The pictures of a handled page; the page's own address is the
    // referer. With one connection they are downloaded one by one, the crawl
    // waiting for each; with more, they are queued and downloaded beside the
    // crawl, which goes on to load the next page meanwhile, and their lines
    // are told (in page order) before anything about that next page.
    const int connections = SettingInRange(writer.Settings(), &CGrabConfig::m_nConnections);
    PictureDownloads queue(connections, stop);
    // With more than one connection the next page's round trip runs while
    // this one is written, its pictures fetched and its records kept; one
    // connection keeps the one-request-at-a-time order.
    walk.FetchAheadFromNavigation(connections > 1);
    // The queue's pictures join the run's count whichever way the task ends.
    struct CountQueue {
        crawl::CrawlTally& tally;
        const PictureDownloads& queue;
        ~CountQueue()
        {
            tally.picturesSaved += queue.Fetched();
            tally.picturesFailed += queue.Failed();
        }
    } countQueue{tally, queue};
    const EventSink toHost = [&host](const crawl::CrawlEvent& event) { host.Tell(event); };
    queue.SetProgress(toHost);
    // An event of the page whose pictures may still be queued: it follows
    // them.
    const auto pageEvent = [&](crawl::CrawlEvent event) {
        if (queue.Pending())
            queue.AddEvent(std::move(event));
        else
            toHost(event);
    };
    // A retry of a page is told as it comes (the crawl thread is the one
    // waiting), but after the lines of the page before it, whose pictures
    // may still be queued.
    walk.SetRetryListener([&pageEvent](int page, const std::string& address,
                                       const platform::net::RetryNotice& notice) {
        pageEvent(crawl::PageRetry{page, address.c_str(), notice.reason.c_str(), notice.seconds,
                                   notice.attempt, notice.retries});
    });
    // The bytes of a page in flight, for a live line (told from the
    // transfer's thread; no status line).
    walk.SetProgressListener([&host](const std::string& address, std::uint64_t bytes) {
        host.Tell(crawl::TransferProgress{address, bytes});
    });
    // A picture saved whole: its size goes into the folder's index.
    const SavedSink saved = [&writer](const std::string& address, std::uint64_t size) {
        writer.RecordPicture(address, size);
    };
    // One rule for every picture, whether fetched one by one here or queued.
    const ThreadWalk::PictureFetch download = [&](const std::string& addressText,
                                                  const std::string& file) {
        const std::string address(addressText);
        const std::string localPath(file);
        const std::string referer(walk.ThreadState().pageUrl);
        // The same file once more: only after the earlier download has
        // ended and been told, as when they are fetched one by one.
        if (connections > 1 && queue.Writes(localPath))
            queue.Tell(toHost, saved);
        // Saved whole before (this run or an earlier one): not requested again.
        if (writer.HasPicture(addressText)) {
            ++tally.picturesSkipped;
            pageEvent(crawl::PictureDone{crawl::PictureEnd::SavedBefore, address, {}});
            return;
        }
        if (localPath.empty()) {
            pageEvent(crawl::PictureStarted{address});
            // No name to save it under: the address has none, or the
            // folder could not say which names are free.
            PictureResult result;
            const int nameError = writer.PictureNameError(addressText);
            result.reason = platform::DescribeFileError(nameError);
            if (nameError == 0) {
                ++tally.picturesSkipped;
                pageEvent(crawl::PictureDone{crawl::PictureEnd::Unnamed, address, {}});
            } else {
                ++tally.picturesFailed;
                TellPictureEnd(result, pageEvent);
            }
            return;
        }
        if (connections > 1) {
            queue.AddPicture(address, localPath, referer);
            return;
        }
        host.Tell(crawl::PictureStarted{address});
        const PictureResult result =
            FetchPicture(address, localPath, referer, stop, toHost, toHost);
        ++(result.saved ? tally.picturesSaved : tally.picturesFailed);
        TellPictureEnd(result, toHost);
        if (result.saved)
            saved(address, result.size);
    };

    // A continued thread starts at the page it continues from.
    host.Tell(crawl::TaskStarted{startAddress});

    // A missing save folder is made with its parents; one that cannot be
    // made or written fails the task, naming it.
    if (std::string problem;
        !locations::PrepareSaveFolder(writer.Settings().m_strSaveDir, problem)) {
        host.Tell(crawl::StatusLine{problem});
        return false;
    }

    do {
        const ThreadWalk::Load load = walk.LoadPage();
        // The previous page's pictures are told before anything of this one;
        // then its record may be written.
        queue.Tell(toHost, saved);
        SaveRecordWhenDue(host, record);
        if (load == ThreadWalk::Load::NotLoaded) {
            // A load ended by Stop is no failure of the task: the run stops.
            if (stop.stop_requested())
                return true;
            // What the walk knows is as the previous page left it; the task
            // ends here, once, naming the address that failed.
            if (walk.LooksLikeLogin())
                host.Tell(crawl::LoginNeeded{walk.Address().c_str()});
            else
                host.Tell(
                    crawl::PageNotOpened{walk.Address().c_str(), walk.FailureReason().c_str()});
            return false;
        }
        const SavedPage& saved = walk.Saved();
        const ThreadWalk::Thread& thread = walk.ThreadState();
        if (saved.result != 0) {
            // Which file could not be written, and why.
            if (!saved.failedFile.empty())
                host.Tell(crawl::FileNotWritten{saved.failedFile.c_str(),
                                                platform::DescribeFileError(saved.fileError)});
            // The forum's login instead of a thread page: the user is told
            // what to do, not that the address is wrong.
            if (saved.result == ERR_INVALID_URL && walk.LooksLikeLogin())
                host.Tell(crawl::LoginNeeded{walk.Address().c_str()});
            else
                host.Tell(crawl::PageNotRead{taskAddress, saved.result,
                                             GetErrorDescription(saved.result)});
            return false;
        }

        if (firstPagePending) {
            host.Tell(crawl::ThreadOpened{thread.currentPage, thread.lastPage,
                                          writer.Settings().m_nUntilPage, saved.title});
            firstPagePending = false;
            singlePage = true;
            startPage = thread.currentPage;
        } else if (!saved.path.empty()) {
            host.Tell(crawl::PageSaved{thread.currentPage, thread.lastPage, startPage,
                                       saved.path.c_str(), writer.Settings().m_nUntilPage});
            singlePage = false;
        }

        // (A page that asks for the first-page detour is fetched ahead only
        // here, once the processor has chosen it.)
        if (connections > 1)
            walk.FetchNextEarly();
        if (!walk.DetourNext()) {
            walk.TakePictures(download);
            // Only a page whose file was really deleted says so (the
            // first-page detour writes nothing).
            if (saved.deleted)
                pageEvent(crawl::PageDeleted{thread.currentPage});
            else if (!saved.path.empty())
                CountWritten(tally, record, thread.currentPage, saved.unchanged);
            NotePage(host, walk, record, queue.Pending());
        }
    } while (walk.Advance());
    queue.Tell(toHost, saved);

    if (singlePage && !stop.stop_requested()) {
        if (walk.Saved().path.empty()) {
            host.Tell(crawl::NoThreadAtAddress{});
            return false;
        }
        host.Tell(
            crawl::SinglePageSaved{walk.ThreadState().currentPage, walk.Saved().path.c_str()});
    }
    return true;
}

} // namespace

DWORD GrabThreadProc(void* param)
{
    if (param == nullptr) {
        g_log.Write("抓取线程没有提供参数，停止抓取\n");
        return 0;
    }
    auto* config = static_cast<CGrabConfig*>(param);
    CGrabHost* host = config->m_pDlg;
    if (host == nullptr) {
        // Nobody to report to or to tell that the run is over.
        g_log.Write("抓取线程没有提供参数，停止抓取\n");
        return 0;
    }

    // Stop ends the page load or picture download in flight, not only the
    // walk between them: every picture download carries the run's token, and
    // the page loads get it through the page fetcher.
    const std::stop_token stop = host->m_runStop.get_token();

    crawl::CrawlTally tally;
    {
        const CGrabConfig* runConfig = host->m_pConfig != nullptr ? host->m_pConfig : config;
        tally.update = runConfig->m_bContinueSaved;
    }
    const auto started = std::chrono::steady_clock::now();
    // The folders the tasks wrote into, in order, each once.
    std::vector<std::string> written;
    const auto wrote = [&written](const std::string& folder) {
        if (std::find(written.begin(), written.end(), folder) == written.end())
            written.push_back(folder);
    };
    const int count = static_cast<int>(host->m_arrTasks.size());
    // The network is the run's, whatever task: settings that cannot be used
    // fail every task, said once.
    int first = 0;
    if (std::string problem;
        !PrepareNetwork(host->m_pConfig != nullptr ? *host->m_pConfig : *config, problem)) {
        host->Tell(crawl::NetworkNotReady{problem.c_str()});
        for (; first < count; ++first) {
            ++tally.threadsFailed;
            host->Tell(crawl::TaskDone{true});
        }
    }
    for (int i = first; i < count; ++i) {
        if (stop.stop_requested()) {
            tally.stopped = true;
            break;
        }
        // The front end's record of the run is the one handed over as the
        // parameter; either serves when the other is missing.
        CGrabConfig* runConfig = host->m_pConfig != nullptr ? host->m_pConfig : config;
        PageWriter writer(*runConfig);
        // Only web addresses are crawled: a local path or another scheme
        // would load (and re-save) a file instead of a forum page.
        const std::string typed = host->m_arrTasks[i];
        const std::optional<std::string> usable = platform::Url::TaskAddress(typed);
        bool ok = false;
        // A task stopped before it wrote a page saved nothing: it counts
        // neither as a saved thread nor as a failed one.
        const int pagesBefore = tally.pagesWritten;
        if (!usable) {
            host->Tell(crawl::TaskRefused{typed});
        } else {
            const std::string task(usable->c_str());
            // A continued thread runs with the settings it was saved with.
            CGrabConfig taskConfig;
            TaskRecord record;
            std::string starter;
            const std::optional<std::string> start =
                PrepareContinue(*host, task, *runConfig, taskConfig, writer, starter, record);
            // A thread continued from a folder the update named is written
            // there; any other into the save folder (or its thread folder).
            wrote(!record.foundIn.empty() && !runConfig->m_recordFolders.empty()
                      ? record.foundIn
                      : runConfig->m_strSaveDir);
            ok = start && RunTask(*host, tally, task, *start, writer, starter, record);
            // However the task ended, the record holds every page it saved.
            SaveRecord(*host, record);
            // The thread read as one, from every page its record knows.
            ok = WriteThreadViews(*host, record.record, record.path, writer.Settings(),
                                  ok && !stop.stop_requested()) &&
                 ok;
            // An update ends each thread with what it changed; a failed one
            // only when it changed something.
            if (tally.update && (ok || record.added + record.updated > 0))
                host->Tell(crawl::ThreadUpdated{record.added, record.updated});
        }
        if (!ok)
            ++tally.threadsFailed;
        else if (!stop.stop_requested() || tally.pagesWritten > pagesBefore)
            ++tally.threadsSaved;
        host->Tell(crawl::TaskDone{!ok});
        if (stop.stop_requested())
            tally.stopped = true;
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
            .count();
    const CGrabConfig& runConfig = host->m_pConfig != nullptr ? *host->m_pConfig : *config;
    if (written.empty()) {
        for (const std::string& folder : runConfig.m_recordFolders)
            wrote(folder);
        if (written.empty())
            wrote(runConfig.m_strSaveDir);
    }
    std::string folders;
    for (const std::string& folder : written)
        folders += (folders.empty() ? "" : "、") + folder;
    host->Tell(crawl::RunSummary{tally, static_cast<long long>(seconds), folders.c_str()});

    // Nothing is downloaded between runs: the kept connections go now.
    platform::CloseIdleConnections();
    host->PostGrabDone();
    return 0;
}
