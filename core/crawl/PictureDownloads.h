// The pictures of a page downloaded beside the crawl thread, and the story of
// them told in page order. The crawl thread queues each picture (and every
// event that belongs after one) while it walks on to the next page;
// at most `connections` downloads run at a time, on worker threads that the
// queue owns; each worker waits for its picture while the transfer itself
// runs in the program's one multi handle (platform/net), beside the others
// and on their connections. Tell() waits for the queue's entries in the
// order they were queued and hands each one's events (and its log line) to
// the crawl thread, so the user sees the same lines, in the same order, as
// when the pictures are fetched one by one.
//
// A picture whose file is still being written by an earlier entry is not
// started before that entry ends (the caller checks Pending() and tells the
// story first, so that it can see whether the file is already saved).
//
// The run's stop (the token the queue is made with) ends the downloads in
// flight; entries not yet started are then dropped, and Tell() reports
// nothing more.
//
// The rule of one picture's fetch and of the events that tell it
// (FetchPicture, TellPictureEnd) is the same for the queue and for a crawl
// that fetches pictures one by one itself.
//
// Addresses, paths and event texts are UTF-8. Threads: every member but the
// workers' own is called on the crawl thread.
#pragma once

#include "core/crawl/CrawlEvents.h"
#include <string>
#include <vector>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

// One event for the front end, in order.
using EventSink = std::function<void(const crawl::CrawlEvent& event)>;
// A picture now lies whole in its file, of size bytes.
using SavedSink = std::function<void(const std::string& address, std::uint64_t size)>;

// How one picture's fetch ended.
struct PictureResult {
    bool saved = false;
    std::string reason;  // why it failed, for the status line
    std::string logLine; // the download's log line; empty when none
    std::uint64_t size = 0;
    // The retries on the way (PictureRetry), kept for the teller when no
    // sink told them as they came.
    std::vector<crawl::CrawlEvent> retries;
};

// Downloads address to localPath with referer (any thread); stop ends the
// download in flight. The log line is kept in the result, for the teller to
// write in order; each retry goes to onRetry at once when given, else into
// the result. progress, when given, is told TransferProgress while the
// bytes arrive (from the transfer's thread, out of the story's order).
PictureResult FetchPicture(const std::string& address, const std::string& localPath,
                           const std::string& referer, std::stop_token stop,
                           const EventSink& onRetry = nullptr, const EventSink& progress = {});
// Tells the result's kept retries, writes its log line, then tells
// PictureDone (saved or failed, with the reason).
void TellPictureEnd(const PictureResult& result, const EventSink& tell);

class PictureDownloads {
public:
    // stop: the run's; once requested, the queue ends as described above.
    PictureDownloads(int connections, std::stop_token stop);
    PictureDownloads(const PictureDownloads&) = delete;
    PictureDownloads& operator=(const PictureDownloads&) = delete;
    // Ends the workers; entries not started are dropped, running ones are
    // waited for (the stop ends them promptly). Call Tell() first to report
    // them.
    ~PictureDownloads();

    // Queues the download of address to localPath with referer.
    void AddPicture(const std::string& address, const std::string& localPath,
                    const std::string& referer);
    // Where the downloads tell their bytes so far (FetchPicture's progress);
    // set before the first picture is added.
    void SetProgress(EventSink progress) { m_progress = std::move(progress); }
    // Queues an event that follows the entries queued so far.
    void AddEvent(crawl::CrawlEvent event);
    // True when entries are queued that Tell() has not reported yet.
    bool Pending() const { return !m_entries.empty(); }
    // True when an entry not yet reported writes localPath.
    bool Writes(const std::string& localPath) const;

    // Waits for every queued entry in order and reports it through tell
    // (a picture: PictureStarted and PictureDone; its log line, if any, goes
    // to the log between them) and, for a picture saved, through saved. Once
    // the user asks to stop, the entries still queued are dropped, the
    // running ones end, and nothing more is told.
    void Tell(const EventSink& tell, const SavedSink& saved = nullptr);
    // Pictures saved and told as failed so far (the run's summary); a
    // picture saved whole before a stop counts though it is not told.
    int Fetched() const { return m_fetched; }
    int Failed() const { return m_failed; }

private:
    EventSink m_progress;
    enum class State { Queued, Running, Fetched, Failed, Dropped };
    struct Entry {
        bool picture = false;
        crawl::CrawlEvent event; // when no picture
        std::string address;
        std::string localPath;
        std::string referer;
        PictureResult result;
        State state = State::Queued;
    };

    void Work();

    const int m_connections;
    const std::stop_token m_stop;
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
