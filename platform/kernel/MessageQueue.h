// Per-thread message queues: each thread that posts to or reads its own
// queue gets one. Messages addressed to a window are dispatched to that
// window's procedure. A window of the user-interface thread (a dialog) is
// reached through its own Post, which hands the message to that thread's
// event loop.
#pragma once

#include "platform/kernel/WinTypes.h"

struct HWND__ {
    virtual ~HWND__() = default;
    // Handles a message; runs on the thread that owns the window.
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Thread whose queue receives PostMessageA for this window; 0 means the
    // window is reached through Post() instead.
    DWORD ownerThread = 0;
    virtual bool Post(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return false; }
};
using HWND = HWND__*;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

DWORD GetCurrentThreadId();
// Waits for the next message of the calling thread's queue; 0 for WM_QUIT.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Non-blocking: TRUE and the message when one is queued (PM_REMOVE).
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
LRESULT DispatchMessageA(const MSG* msg);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

namespace platform {
// Drops every message queued for hwnd (a window about to be destroyed).
void RemoveWindowMessages(HWND hwnd);
} // namespace platform
