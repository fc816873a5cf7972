// Threads as the system's code starts and waits for them (std::thread
// underneath). A thread handle is closed with CloseHandle.
#pragma once

#include "platform/kernel/WinTypes.h"

#include <cstddef>

using LPTHREAD_START_ROUTINE = DWORD (*)(void* param);
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

HANDLE CreateThread(void* security, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                    void* param, DWORD flags, DWORD* threadId);
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
void Sleep(DWORD ms);
