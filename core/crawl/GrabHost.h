// What the crawl thread reaches of the front end that started it: the main
// dialog or the command line. Both run the one crawl (GrabThreadProc) and
// are told its events (core/crawl/CrawlEvents.h); by default they show them
// through the one message table (core/crawl/CrawlMessages.h) on their window
// operations below, which differ only in how a line reaches the user.
#pragma once

#include "core/crawl/CrawlEvents.h"
#include "core/crawl/CrawlMessages.h"
#include "core/settings/AppLocations.h"
#include <string>
#include <vector>

#include <functional>
#include <stop_token>

class CGrabConfig;

class CGrabHost {
public:
    virtual ~CGrabHost() = default;

    // Read by the crawl thread; not changed by the front end during a run.
    std::vector<std::string> m_arrTasks; // task addresses
    CGrabConfig* m_pConfig = nullptr;    // settings of the running crawl, owned by the front end
    // The running crawl's stop: StartGrabRun makes a fresh one, StopGrabRun
    // requests it, and the crawl thread hands its token to every transfer
    // of the run.
    std::stop_source m_runStop;
    // Which default save folder applies when none is set.
    locations::Front m_front = locations::Front::Window;
    // This run's changes to the settings read from config.ini (the command
    // line's choices); StartGrabRun applies them. Empty: none.
    std::function<void(CGrabConfig&)> m_adjustSettings;
    // Tells the front end an event: OnEvent, then the event's line to the
    // log when the table says so. From the crawl thread, and from the front
    // end's own thread for its own moments (RunStarting, StopAsked,
    // RunStopped).
    void Tell(const crawl::CrawlEvent& event);
    // How the front end follows an event whose message is message; the
    // default shows it on the window operations below.
    virtual void OnEvent(const crawl::CrawlEvent& event, const crawl::CrawlMessage& message)
    {
        crawl::ShowEvent(event, message, *this);
    }

    // Window operations the events are shown on. Each returns only after
    // the front end has handled it. Texts are UTF-8.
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
    // A task ended in failure (TaskDone{failed}).
    virtual void OnTaskFailed() {}
};
