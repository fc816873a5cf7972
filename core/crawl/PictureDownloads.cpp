/*
 * Runs picture downloads on worker threads while reporting them in queue order. AddPicture and
 * AddEvent append entries to one deque under m_mutex, and workers claim pictures in turn through
 * m_next, fetch them unlocked and set each entry's final state. Tell walks the deque from the
 * front, waiting on m_changed until each entry settles, reports it, then empties the queue. The
 * first AddPicture starts the workers; the destructor sets m_closing and joins them.
 */
#include "core/crawl/PictureDownloads.h"

#include "core/crawl/CHttpDownloader.h"
#include "core/log/CLog.h"
#include "platform/net/HttpClient.h"

PictureResult FetchPicture(const std::string& address, const std::string& localPath,
                           const std::string& referer, std::stop_token stop,
                           const EventSink& onRetry, const EventSink& progress)
{
    CHttpDownloader downloader;
    downloader.SetRequest(address, localPath, referer);
    downloader.m_stop = std::move(stop);
    if (progress)
        downloader.m_onProgress = [progress, url = address](std::uint64_t bytes) {
            progress(crawl::TransferProgress{url, bytes});
        };
    downloader.m_bLogLater = TRUE;
    PictureResult result;
    // With no onRetry sink, retries collect in result, so the teller can replay them in order
    // before the picture's end.
    downloader.m_onRetry = [&](const platform::net::RetryNotice& notice) {
        crawl::CrawlEvent retry = crawl::PictureRetry{
            address, notice.reason.c_str(), notice.seconds, notice.attempt, notice.retries};
        if (onRetry)
            onRetry(retry);
        else
            result.retries.push_back(std::move(retry));
    };
    result.saved = downloader.Download() != FALSE;
    result.reason = downloader.m_reason;
    result.logLine = downloader.m_message;
    result.size = downloader.m_size;
    return result;
}

void TellPictureEnd(const PictureResult& result, const EventSink& tell)
{
    for (const crawl::CrawlEvent& retry : result.retries)
        tell(retry);
    if (!result.logLine.empty())
        LogString(result.logLine);
    crawl::PictureDone done;
    done.end = result.saved ? crawl::PictureEnd::Saved : crawl::PictureEnd::Failed;
    if (!result.saved)
        done.reason = result.reason;
    tell(done);
}

// At least one connection: a count of 0 or less gives a single worker.
PictureDownloads::PictureDownloads(int connections, std::stop_token stop)
    : m_connections(connections < 1 ? 1 : connections), m_stop(std::move(stop))
{
}

PictureDownloads::~PictureDownloads()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so a worker between its predicate check and its wait cannot miss the
        // notify below.
        m_closing = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void PictureDownloads::AddPicture(const std::string& address, const std::string& localPath,
                                  const std::string& referer)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Entry& entry = m_entries.emplace_back();
        entry.picture = true;
        entry.address = address;
        entry.localPath = localPath;
        entry.referer = referer;
    }
    // The workers start with the first picture and stay for the run.
    if (m_workers.empty()) {
        for (int i = 0; i < m_connections; ++i)
            m_workers.emplace_back([this] { Work(); });
    }
    m_changed.notify_all();
}

void PictureDownloads::AddEvent(crawl::CrawlEvent event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry& entry = m_entries.emplace_back();
    entry.event = std::move(event);
    // An event needs no fetch, so it starts out settled and Tell never waits on it; workers simply
    // step over it.
    entry.state = State::Fetched;
}

bool PictureDownloads::Writes(const std::string& localPath) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Entry& entry : m_entries) {
        if (entry.picture && entry.localPath == localPath)
            return true;
    }
    return false;
}

void PictureDownloads::Work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_closing || m_next < m_entries.size(); });
        // While closing, workers keep draining the queue: each picture still ahead of m_next is
        // taken and marked Dropped below. A worker returns only when no entry is left.
        if (m_next >= m_entries.size())
            return; // closing, nothing left to look at
        Entry& entry = m_entries[m_next++];
        if (!entry.picture)
            continue;
        if (m_closing || m_stop.stop_requested()) {
            entry.state = State::Dropped;
            m_changed.notify_all();
            continue;
        }
        entry.state = State::Running;
        // Copied under the lock, so the transfer reads nothing of the entry once the lock is
        // released.
        const std::string address = entry.address;
        const std::string localPath = entry.localPath;
        const std::string referer = entry.referer;
        lock.unlock();
        PictureResult result =
            FetchPicture(address, localPath, referer, m_stop, nullptr, m_progress);
        lock.lock();
        entry.state = result.saved ? State::Fetched : State::Failed;
        entry.result = std::move(result);
        m_changed.notify_all();
    }
}

void PictureDownloads::Tell(const EventSink& tell, const SavedSink& saved)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    bool telling = true;
    for (Entry& entry : m_entries) {
        m_changed.wait(lock, [&entry] {
            return entry.state != State::Queued && entry.state != State::Running;
        });
        // Once the user asked to stop, nothing more is told: a transfer
        // ended by the stop is no failure, and the rest is not wanted. A
        // picture that was saved whole all the same is on disk and counts.
        if (telling && (entry.state == State::Dropped || m_stop.stop_requested()))
            telling = false;
        if (!telling) {
            // Counted and recorded whole, so that the next run need not
            // fetch it again.
            if (entry.picture && entry.state == State::Fetched) {
                ++m_fetched;
                if (saved) {
                    lock.unlock();
                    saved(entry.address, entry.result.size);
                    lock.lock();
                }
            }
            continue; // else waited for only, so that no worker still holds it
        }
        // The events go out without the lock: the workers go on meanwhile.
        lock.unlock();
        if (!entry.picture) {
            tell(entry.event);
        } else {
            tell(crawl::PictureStarted{entry.address});
            TellPictureEnd(entry.result, tell);
            // Only pictures that were told count as failed; after a stop, a failed picture counts
            // in neither total.
            ++(entry.result.saved ? m_fetched : m_failed);
            if (entry.result.saved && saved)
                saved(entry.address, entry.result.size);
        }
        lock.lock();
    }
    // Every entry has settled by now, so no worker holds one. m_next resets with the queue, so the
    // next picture added is found at index 0.
    m_entries.clear();
    m_next = 0;
}
