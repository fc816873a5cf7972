// The one message table of the crawl: what each event (core/crawl/CrawlEvents.h)
// reads as in the status list and the status text, for the window and the
// terminal alike. Every status text of a crawl is spelled here and nowhere
// else. Texts are UTF-8.
#pragma once

#include "core/crawl/CrawlEvents.h"
#include <string>
#include <vector>

class CGrabHost;

namespace crawl {

struct CrawlMessage {
    enum class Kind {
        None,    // no status line (the event moves counts or progress only)
        Status,  // an ordinary status line
        Error,   // a line that reports a failure: shown even where ordinary
                 // lines are not (the terminal's --quiet)
        Summary, // the run's closing line
    };
    Kind kind = Kind::None;
    std::string line;       // the status line, without its time stamp
    std::string statusText; // the status text over the progress bar; empty: unchanged
    bool logged = false;    // the line goes to the log as well
};

// The event's line(s); no I/O.
CrawlMessage MessageOf(const CrawlEvent& event);

// Shows event, whose message is message, on host's window operations: its
// line (as its kind says), its status text and the progress bar, in the
// order the window has always had them. The default way a front end follows
// the crawl.
void ShowEvent(const CrawlEvent& event, const CrawlMessage& message, CGrabHost& host);

} // namespace crawl
