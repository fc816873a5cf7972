// The pictures of a page downloaded beside the crawl thread, and the story of
// them told in page order. The crawl thread queues each picture (and every
// status line that belongs after one) while it walks on to the next page;
// at most `connections` downloads run at a time, on worker threads that the
// queue owns; each worker writes its picture's file while the transfer
// itself runs in the program's one multi handle (platform/net), beside the
// others and on their connections. Tell() waits for the queue's entries in the order they were
// queued and hands each one's status lines (and its log line) to the crawl
// thread, so the user sees the same lines, in the same order, as when the
// pictures are fetched one by one.
//
// A picture whose file is still being written by an earlier entry is not
// started before that entry ends (the caller checks Pending() and tells the
// story first, so that it can see whether the file is already saved).
//
// Stop (the crawl's stop flag) ends the downloads in flight; entries not yet
// started are then dropped, and Tell() reports nothing more.
//
// The rule of one picture's fetch and of the lines that tell it
// (FetchPicture, PictureStartLine, TellPictureEnd) is the same for the
// queue and for a crawl that fetches pictures one by one itself.
//
// Addresses, paths and status lines are ANSI. Threads: every member but the
// workers' own is called on the crawl thread.
#pragma once

#include "platform/text/CString.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// One status line, in order; failure: it reports a failure (shown even
// where ordinary status lines are not).
using StatusSink = std::function<void(const CString& line, bool failure)>;
// A picture now lies whole in its file, of size bytes.
using SavedSink = std::function<void(const CString& address, std::uint64_t size)>;

// How one picture's fetch ended.
struct PictureResult {
    bool saved = false;
    CString reason;  // why it failed, for the status line
    CString logLine; // the download's log line; empty when none
    std::uint64_t size = 0;
};

// Downloads address to localPath with referer (any thread); the log line
// is kept in the result, for the teller to write in order.
PictureResult FetchPicture(const CString& address, const CString& localPath,
                           const CString& referer);
// "-->正在抓取该分页包含的图片: address", told before the fetch.
CString PictureStartLine(const CString& address);
// Writes the result's log line, then tells "-->图片抓取完毕" or
// "-->图片抓取失败（reason）".
void TellPictureEnd(const PictureResult& result, const StatusSink& status);

class PictureDownloads {
public:
    using StatusSink = ::StatusSink;

    explicit PictureDownloads(int connections);
    PictureDownloads(const PictureDownloads&) = delete;
    PictureDownloads& operator=(const PictureDownloads&) = delete;
    // Ends the workers; entries not started are dropped, running ones are
    // waited for (Stop ends them promptly). Call Tell() first to report them.
    ~PictureDownloads();

    // Queues the download of address to localPath with referer.
    void AddPicture(const CString& address, const CString& localPath, const CString& referer);
    // Queues a status line that follows the entries queued so far.
    void AddLine(const CString& line, bool failure = false);
    // True when entries are queued that Tell() has not reported yet.
    bool Pending() const { return !m_entries.empty(); }
    // True when an entry not yet reported writes localPath.
    bool Writes(const CString& localPath) const;

    // Waits for every queued entry in order and reports it through status
    // (a picture: its start line and its end line; its log line, if any, goes
    // to the log between them) and, for a picture saved, through saved. Once
    // the user asks to stop, the entries still queued are dropped, the
    // running ones end, and nothing more is told.
    void Tell(const StatusSink& status, const SavedSink& saved = nullptr);
    // Pictures saved and told as failed so far (the run's summary); a
    // picture saved whole before a stop counts though it is not told.
    int Fetched() const { return m_fetched; }
    int Failed() const { return m_failed; }

private:
    enum class State { Queued, Running, Fetched, Failed, Dropped };
    struct Entry {
        bool picture = false;
        bool failure = false; // a line that reports a failure
        CString address;      // or the status line
        CString localPath;
        CString referer;
        PictureResult result;
        State state = State::Queued;
    };

    void Work();

    const int m_connections;
    std::vector<std::thread> m_workers;
    // Guards the entries' states, m_next and m_closing. The deque keeps every
    // entry where it is while others are added.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Entry> m_entries;
    std::size_t m_next = 0; // the first entry no worker has looked at
    bool m_closing = false;
    int m_fetched = 0; // crawl thread only
    int m_failed = 0;
};
