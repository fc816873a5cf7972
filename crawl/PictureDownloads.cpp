#include "crawl/PictureDownloads.h"

#include "crawl/GrabThreadProc.h"
#include "html/CHttpDownloader.h"
#include "log/CLog.h"

PictureDownloads::PictureDownloads(int connections)
    : m_connections(connections < 1 ? 1 : connections)
{
}

PictureDownloads::~PictureDownloads()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void PictureDownloads::AddPicture(const CString& address, const CString& localPath,
                                  const CString& referer)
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

void PictureDownloads::AddLine(const CString& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry& entry = m_entries.emplace_back();
    entry.address = line;
    entry.state = State::Fetched;
}

bool PictureDownloads::Writes(const CString& localPath) const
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
        if (m_next >= m_entries.size())
            return; // closing, nothing left to look at
        Entry& entry = m_entries[m_next++];
        if (!entry.picture)
            continue;
        if (m_closing || g_stopGrab) {
            entry.state = State::Dropped;
            m_changed.notify_all();
            continue;
        }
        entry.state = State::Running;
        CHttpDownloader downloader;
        downloader.SetRequest(entry.address, entry.localPath, entry.referer);
        downloader.m_bLogLater = TRUE;
        lock.unlock();
        const BOOL fetched = downloader.Download();
        lock.lock();
        entry.logLine = downloader.m_message;
        entry.state = fetched ? State::Fetched : State::Failed;
        m_changed.notify_all();
    }
}

void PictureDownloads::Tell(const StatusSink& status)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    bool telling = true;
    CString line;
    for (Entry& entry : m_entries) {
        m_changed.wait(lock, [&entry] {
            return entry.state != State::Queued && entry.state != State::Running;
        });
        // Once the user asked to stop, nothing more is told: a transfer
        // ended by the stop is no failure, and the rest is not wanted. A
        // picture that was saved whole all the same is on disk and counts.
        if (telling && (entry.state == State::Dropped || g_stopGrab))
            telling = false;
        if (!telling) {
            if (entry.picture && entry.state == State::Fetched)
                ++m_fetched;
            continue; // else waited for only, so that no worker still holds it
        }
        // The lines go out without the lock: the workers go on meanwhile.
        lock.unlock();
        if (!entry.picture) {
            status(entry.address);
        } else {
            line.Format("-->正在抓取该分页包含的图片: %s", entry.address.GetString());
            status(line);
            if (!entry.logLine.IsEmpty())
                LogString(entry.logLine);
            ++(entry.state == State::Fetched ? m_fetched : m_failed);
            status(entry.state == State::Fetched ? "-->图片抓取完毕" : "-->图片抓取失败");
        }
        lock.lock();
    }
    m_entries.clear();
    m_next = 0;
}
