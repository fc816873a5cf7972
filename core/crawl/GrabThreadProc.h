// The crawl thread: runs the tasks of its front end page by page.
#pragma once

#include "platform/kernel/MessageQueue.h"
#include "platform/kernel/WinTypes.h"

#include <atomic>

// Posted to the front end when the crawl thread has finished.
constexpr UINT WM_GRAB_DONE = WM_USER + 0x21;

// Thread start routine; param is the run's CGrabConfig (m_pDlg set).
DWORD GrabThreadProc(void* param);
