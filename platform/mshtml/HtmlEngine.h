// Settings and entry points of our HTML document engine (the object behind
// CLSID_HTMLDocument). The engine fetches only the page itself (libcurl for
// http and https addresses, a local file when loaded as a file; a worker
// thread per load), decodes it,
// parses it with gumbo into a DOM of its own and reports readyState changes
// on the thread that started the load, through that thread's message queue.
// It never runs scripts and never fetches pictures, stylesheets or frames.
#pragma once

#include "platform/com/Com.h"

namespace platform {

// Sent as the User-Agent of page requests and given as
// window.clientInformation.userAgent (ASCII).
inline constexpr char kHtmlEngineUserAgent[] = "Mozilla/5.0 (X11; Linux x86_64) Skarrow/1.0";

// A load that makes no progress for this many seconds (connecting or
// reading) fails. Default 30; tests shorten it. Read at the start of a load.
void SetHtmlEngineStallSeconds(int seconds);
int HtmlEngineStallSeconds();

// Starts fetching the page at address (ANSI; http or https) ahead of its
// load, with the agent and stall bound a document's load would use: the next
// load of the same address takes that fetch over, so that the page's round
// trip overlaps the caller's work on the page before it. A fetch ahead that
// no load takes is ended by the next call or by DropHtmlPagePrefetch.
void PrefetchHtmlPage(const char* ansiAddress);
void DropHtmlPagePrefetch();

// A new factory of engine documents (one reference for the caller).
IClassFactory* CreateHtmlDocumentFactory();

// Registers a fresh factory for CLSID_HTMLDocument with COM, replacing the
// registered one. Done once when a program that links the engine starts.
void RegisterHtmlEngine();

// Engine objects alive right now (documents, windows, elements, collections,
// navigators, monikers): leak checks.
long HtmlEngineLiveObjects();

} // namespace platform
