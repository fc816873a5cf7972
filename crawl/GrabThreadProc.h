// The crawl thread: runs the tasks of its front end page by page.
#pragma once

#include "platform/kernel/MessageQueue.h"
#include "platform/kernel/WinTypes.h"

#include <atomic>

// Set by the front end to ask a running crawl to stop; cleared when the
// crawl reports that it is done. Read by the crawl thread between tasks,
// pictures and pages.
extern std::atomic<bool> g_stopGrab;

// Posted to the front end when the crawl thread has finished.
constexpr UINT WM_GRAB_DONE = WM_USER + 0x21;

// Thread start routine; param is the run's CGrabConfig (m_pDlg set).
DWORD GrabThreadProc(void* param);
