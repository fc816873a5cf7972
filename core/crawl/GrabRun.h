// The start and the end of one crawl run, the same for the window and the
// terminal: a fresh settings record read from config.ini, tied to the front
// end (host.m_pConfig, owned by the run), and the crawl thread working on it.
#pragma once

#include "core/crawl/GrabThreadProc.h"
#include "platform/kernel/Threads.h"

class CGrabHost;

// Starts a run of host's tasks on a new thread running proc (the crawl
// thread; tests put a stand-in here). Returns the thread, or nullptr when no
// thread could be made: then nothing runs and the settings record is gone.
HANDLE StartGrabRun(CGrabHost& host, LPTHREAD_START_ROUTINE proc = GrabThreadProc);
// After the run's thread has ended: closes thread (when given) and frees
// the run's settings record.
void EndGrabRun(CGrabHost& host, HANDLE thread);
// Asks host's running crawl to stop (from the front end's thread,
// host.m_runStop): the walk stops between pages, pictures and tasks, and the
// page load or picture downloads in flight end within about a second.
void StopGrabRun(CGrabHost& host);
