// What the crawl thread reaches of the front end that started it: the main
// dialog or the command line. Both run the one crawl (GrabThreadProc); only
// the way status reaches the user differs.
#pragma once

#include "config/AppLocations.h"
#include "platform/text/CString.h"

#include <functional>

class CGrabConfig;
class IClassFactory;

// What one run did, counted by the crawl thread as it goes. The front end
// reads it once the run is over (after WM_GRAB_DONE / the thread's end).
struct GrabTally {
    int threadsSaved = 0;
    int threadsFailed = 0;
    int pagesWritten = 0;
    int picturesSaved = 0;
    int picturesSkipped = 0; // addresses that name no file
    int picturesFailed = 0;
    // The user stopped the run before every task had run to its end.
    bool stopped = false;
};

class CGrabHost {
public:
    virtual ~CGrabHost() = default;

    // Read by the crawl thread; not changed by the front end during a run.
    CStringArray m_arrTasks;             // task addresses (ANSI)
    IClassFactory* m_pFactory = nullptr; // HTML document class factory, borrowed
    CGrabConfig* m_pConfig = nullptr;    // settings of the running crawl, owned by the front end
    // Which default save folder applies when none is set.
    locations::Front m_front = locations::Front::Window;
    // This run's changes to the settings read from config.ini (the command
    // line's choices); StartGrabRun applies them. Empty: none.
    std::function<void(CGrabConfig&)> m_adjustSettings;
    // Written by the crawl thread only, from its start to WM_GRAB_DONE.
    GrabTally m_tally;

    // Window operations of the crawl thread. Each returns only after the
    // front end has handled it. Texts are ANSI.
    virtual void AddStatus(const char* text) = 0; // one status line; the host adds the time stamp
    // A status line that reports a failure, and the run's closing summary:
    // shown even where ordinary status lines are not (the command line's
    // --quiet).
    virtual void AddError(const char* text) { AddStatus(text); }
    virtual void AddSummary(const char* text) { AddStatus(text); }
    virtual void SetStatusText(const char* text) = 0;
    virtual void ShowProgress(bool show) = 0;
    virtual void SetProgressPos(int pos) = 0;
    virtual void SetProgressRange(int low, int high) = 0;
    // Posted as the crawl thread's last action (WM_GRAB_DONE); does not wait.
    virtual void PostGrabDone() = 0;
    // A task ended in failure (the command line's exit status uses it).
    virtual void OnTaskFailed() {}
};
