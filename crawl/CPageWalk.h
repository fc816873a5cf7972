// One task's walk through the pages of a thread, the one page step of the
// crawl: the crawl thread walks every task with it, and the page-processor
// tests and the fuzzer drive the processor through it. Each page is loaded
// through the HTML engine into the task's page processor; its pictures are
// handed, one by one, to a fetcher that writes them into the page's "image"
// folder; then the next address is chosen: the thread's first page when the
// processor asks for the detour (only the starter's posts are wanted on a
// task that starts beyond page 1), else the page's next link, unless that
// leads back to a page already walked (the walk guard).
//
//   CPageWalk walk(parser, factory, address);
//   do {
//       if (walk.LoadPage() != CPageWalk::Load::Processed || walk.Result() != 0)
//           break;                       // the task ends in failure
//       walk.TakePictures(fetch);
//   } while (walk.Advance());
//
// Addresses and paths are ANSI. Threads: the thread that walks only (the
// engine pumps that thread's message queue while a page loads).
#pragma once

#include "platform/text/CString.h"

#include <functional>
#include <set>
#include <string>

class COmbrelParse;
class IClassFactory;

class CPageWalk {
public:
    enum class Load {
        EngineFailed, // no document could be made (no factory, engine error)
        NotProcessed, // the load never reached the processor (refused, unknown
                      // host, time-out, unsupported or over-long address)
        Processed,    // the processor read the page; Result() says how it ended
    };

    // One picture of the page: its address and the file to write it to
    // (m_strOutDir + "/image/N"; empty when the address names no file).
    using PictureFetch = std::function<void(const CString& address, const CString& localPath)>;

    // parser and factory are borrowed for the walk. The first load is the
    // task's first unless firstLoad is false.
    CPageWalk(COmbrelParse& parser, IClassFactory* factory, const CString& start,
              bool firstLoad = true);
    CPageWalk(const CPageWalk&) = delete;
    CPageWalk& operator=(const CPageWalk&) = delete;
    // Gives back a document still held.
    ~CPageWalk();

    // The address the next LoadPage loads.
    const CString& Address() const { return m_address; }
    // Loads address next instead (a harness that replays one page).
    void SetAddress(const CString& address) { m_address = address; }

    // Loads Address() and runs the processor on it; an address that is no
    // http or https address is refused without a load (NotProcessed, "不是
    // http/https 地址"). The document is held
    // until Advance or ReleaseDocument; a load that failed gives it back at
    // once. Every member of the processor that the load did not reach keeps
    // what the previous page set.
    Load LoadPage();
    // Why the last load did not reach the processor (ANSI, a few words such
    // as "HTTP 404", "连接被拒绝", "超时", "不是 http/https 地址"); empty
    // when it did, or when nothing more is known.
    const CString& FailureReason() const { return m_failureReason; }
    // The processed page's result code (output/ResultCodes.h); 0 when it
    // was saved, skipped or deleted as wanted.
    int Result() const { return m_result; }
    // True when the page just loaded is the thread's first page, loaded only
    // for the detour.
    bool OnDetourPage() const { return m_detourPage; }

    // The picture step: when the settings want pictures, makes the page's
    // "image" folder and calls fetch for each picture in page order,
    // stopping early when the user asks to stop; then forgets the page's
    // pictures. Nothing for a page that asks for the detour (it saved
    // nothing).
    void TakePictures(const PictureFetch& fetch);

    // Starts fetching the page Advance will move to, ahead of its load, so
    // that its round trip overlaps the work left on this page (pictures,
    // records). Nothing when Advance would end the walk. The next LoadPage
    // takes the fetch over; the walk's end drops one no load took.
    void FetchNextEarly();
    // With on, every page's next page is fetched ahead as soon as the page's
    // navigation is read, before the page is written; the walk's end
    // forgets it.
    void FetchAheadFromNavigation(bool on);

    // Gives back the page's document and moves to the next address. False
    // when the walk ends here: no next link, the next link leads back to a
    // page already walked, or the user asked to stop (a detour is still
    // followed, so that the page it interrupted is not lost).
    bool Advance();
    void ReleaseDocument();

private:
    // Why the load that Run ended with `ran` failed, read from the engine
    // while the document is still held.
    CString ReadFailureReason(HRESULT ran) const;
    // The address Advance moves to; empty when the walk ends here.
    CString NextAddress() const;

    COmbrelParse& m_parser;
    IClassFactory* m_factory;
    // The next load's address. The document host borrows it through the
    // load until ReleaseDocument of the page loaded from it.
    CString m_address;
    bool m_firstLoad;
    bool m_detourPage = false;
    bool m_holding = false;
    bool m_fetchingAhead = false;
    // The address fetched ahead for the page being handled (a second ask for
    // it is no new fetch); emptied when the next load starts.
    CString m_fetchedAhead;
    bool m_aheadFromNavigation = false;
    int m_result = 0;
    CString m_failureReason;
    // Addresses already handled as ordinary pages of this task.
    std::set<std::string> m_walked;
};
