// One task's walk through the pages of a thread, the one page step of the
// crawl: the crawl thread walks every task with it, and the page tests and
// the fuzzer drive pages through it. Each page is loaded (PageLoad), read
// (forum::ReadPage) and saved (PageWriter); its pictures are handed, one by
// one, to a fetcher that writes them into the page's "image" folder; then
// the next address is chosen: the thread's first page when the walk needs
// the detour (only the starter's posts are wanted on a task that starts
// beyond page 1 and the starter is not known), else the page's next link,
// unless that leads back to a page already walked (the walk guard).
//
//   ThreadWalk walk(writer, address);
//   do {
//       if (walk.LoadPage() != ThreadWalk::Load::Processed || walk.Saved().result != 0)
//           break;                       // the task ends in failure
//       walk.TakePictures(fetch);
//   } while (walk.Advance());
//
// The walk owns what carries from page to page: the thread's first page,
// the starter, the page numbers. Addresses and texts are UTF-8; the forum
// reader's names (GBK bytes, compared byte for byte) are converted here.
// Threads: the thread that walks only.
#pragma once

#include "core/crawl/PageLoad.h"
#include "core/forum/ForumPage.h"
#include "core/save/PageWriter.h"

#include <cstdint>
#include <functional>
#include <set>
#include <stop_token>
#include <string>

class ThreadWalk {
public:
    enum class Load {
        NotLoaded, // refused, unknown host, time-out, error status, not a web address
        Processed, // the page was read and saved (or skipped, or deleted): see Saved()
    };

    // What the pages walked so far say about the thread.
    struct Thread {
        int currentPage = 1;      // the page just handled
        int lastPage = 1;         // the thread's last page
        bool numbered = false;    // the page just handled gave its own number
        std::string firstPageUrl; // the thread's first page
        std::string pageUrl;      // the page just handled, as it was asked for
        std::string nextUrl;      // its next page; empty when there is none
        std::string starter;      // the thread starter; learned once, or given
        std::string pageAuthor;   // the author of the page's first post
        int starterPosts = 0;     // the starter's posts on the page (0 / non-zero)
    };

    // One picture of the page: its address and the file to write it to
    // (<folder>/image/N; empty when the address names no file).
    using PictureFetch = std::function<void(const std::string& address, const std::string& file)>;

    // writer is borrowed for the walk; starter: the thread's starter when a
    // record tells it; stop: the run's, ending a load in flight and the walk.
    // The first load is the task's first unless firstLoad is false.
    ThreadWalk(PageWriter& writer, const std::string& start, std::string starter = {},
               std::stop_token stop = {}, bool firstLoad = true);
    ThreadWalk(const ThreadWalk&) = delete;
    ThreadWalk& operator=(const ThreadWalk&) = delete;

    // The address the next LoadPage loads.
    const std::string& Address() const { return m_address; }
    // Loads address next instead (a harness that replays one page).
    void SetAddress(const std::string& address) { m_address = address; }

    // Loads Address(), reads it and saves it. What the walk knows of the
    // thread stays as the previous page left it when the load fails.
    Load LoadPage();
    // Why the last load failed (a few words such as "HTTP 404", "连接被拒绝",
    // "超时", "不是 http/https 地址"); empty when it did not, or when nothing
    // more is known.
    const std::string& FailureReason() const { return m_failureReason; }
    // The last load's answer looked like the forum's login (see
    // crawl::LoadedPage::looksLikeLogin).
    bool LooksLikeLogin() const { return m_looksLikeLogin; }
    // Told (on the walking thread) before a failed page request is tried
    // again: the number the page is expected to have (0: not known, the
    // task's first load), its address and the retry.
    using RetryListener = std::function<void(int page, const std::string& address,
                                             const platform::net::RetryNotice& notice)>;
    void SetRetryListener(RetryListener listener) { m_onRetry = std::move(listener); }
    // Told a page's address and its bytes so far while they arrive, on the
    // transfer's own thread (also for a page fetched ahead).
    using ProgressListener = std::function<void(const std::string& address, std::uint64_t bytes)>;
    void SetProgressListener(ProgressListener listener) { m_onProgress = std::move(listener); }
    // What became of the page just processed.
    const SavedPage& Saved() const { return m_saved; }
    const Thread& ThreadState() const { return m_thread; }
    // True when the next load is that detour.
    bool DetourNext() const { return m_detour; }

    // The picture step: when the settings want pictures, makes the page's
    // "image" folder and calls fetch for each picture in page order,
    // stopping early when the run is stopped; then forgets the page's
    // pictures. Nothing for a page that saved nothing.
    void TakePictures(const PictureFetch& fetch);

    // Starts fetching the page Advance will move to, ahead of its load, so
    // that its round trip overlaps the work left on this page (pictures,
    // records). Nothing when Advance would end the walk.
    void FetchNextEarly();
    // With on, every page's next page is fetched ahead as soon as the page
    // is read, before it is written.
    void FetchAheadFromNavigation(bool on) { m_aheadFromNavigation = on; }

    // Moves to the next address. False when the walk ends here: no next
    // link, the next link leads back to a page already walked, the page is
    // the settings' last wanted one (m_nUntilPage) or beyond, or the run is
    // stopped (a detour is still followed, so that the page it interrupted is
    // not lost).
    bool Advance();

    PageWriter& Writer() const { return m_writer; }

private:
    // The address Advance moves to; empty when the walk ends here.
    std::string NextAddress() const;
    // The listener of a load of address, expected to be page number page.
    crawl::PageRetryListener RetryListenerFor(int page, const std::string& address) const;
    crawl::PageProgressListener ProgressListenerFor(const std::string& address) const;

    PageWriter& m_writer;
    std::string m_address;
    std::stop_token m_stop;
    bool m_firstLoad;
    bool m_detour = false;     // the next load is the thread's first page
    bool m_detourPage = false; // the load just done was that
    // The next page, fetched ahead while this one is handled (a second ask
    // for it is no new fetch); the next load takes it over.
    crawl::PageAhead m_ahead;
    bool m_aheadFromNavigation = false;
    Thread m_thread;
    // The starter and the page's first author as the forum reader compares
    // them (GBK bytes): kept as read, so that a name the reader's byte
    // offsets cut inside a character still equals itself on the next page.
    forum::ReadContext m_names;
    SavedPage m_saved;
    std::string m_failureReason;
    bool m_looksLikeLogin = false;
    RetryListener m_onRetry;
    ProgressListener m_onProgress;
    // Addresses already handled as ordinary pages of this task.
    std::set<std::string> m_walked;
};
