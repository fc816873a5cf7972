/*
 * Gives each thread a message queue under an id handed out on the thread's first use. Posting
 * finds the queue in a registry and appends to it. Getting and peeking take the first message that
 * matches a window and a range, and the quit request comes out only when nothing posted matches.
 * Queues are shared pointers, so a poster that has found a queue keeps it alive after the thread's
 * registry entry is removed. A window whose owner thread is 0 receives its messages through its
 * own Post.
 */
#include "platform/kernel/MessageQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;

// One thread's queue. Posted messages come out in order; the quit request
// of PostQuitMessage comes out only once no posted message is left, as the
// platform does it.
struct Queue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
};

// Queues by thread id. Never destroyed: threads may still post while the
// process ends.
struct Registry {
    std::mutex mutex;
    std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

// Ids start at 0x1000 and rise by one per thread, so 0 is not handed out unless the counter wraps.
std::atomic<DWORD> g_nextThreadId{0x1000};

// The calling thread's id and queue, registered on first use and removed
// when the thread ends.
struct ThreadSlot {
    DWORD id;
    std::shared_ptr<Queue> queue = std::make_shared<Queue>();
    ThreadSlot() : id(g_nextThreadId.fetch_add(1))
    {
        std::lock_guard<std::mutex> lock(TheRegistry().mutex);
        TheRegistry().queues[id] = queue;
    }
    // Erasing drops only the registry's reference; a poster already holding the queue can still
    // append to it.
    ~ThreadSlot()
    {
        std::lock_guard<std::mutex> lock(TheRegistry().mutex);
        TheRegistry().queues.erase(id);
    }
};

ThreadSlot& Slot()
{
    thread_local ThreadSlot slot;
    return slot;
}

std::shared_ptr<Queue> QueueOf(DWORD threadId)
{
    std::lock_guard<std::mutex> lock(TheRegistry().mutex);
    auto it = TheRegistry().queues.find(threadId);
    return it == TheRegistry().queues.end() ? nullptr : it->second;
}

bool Matches(const MSG& m, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (hwnd != nullptr && m.hwnd != hwnd)
        return false;
    // Both bounds 0 means no range filter. Otherwise the range is inclusive: filterMin 0x10 with
    // filterMax 0x10 takes only message 0x10.
    if (filterMin == 0 && filterMax == 0)
        return true;
    return m.message >= filterMin && m.message <= filterMax;
}

// Takes (or, with remove false, copies) the first matching message; the quit
// request when nothing matches. Caller holds the queue's mutex.
bool TakeLocked(Queue& q, MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove)
{
    // The first match is taken even when earlier messages do not match, and those earlier ones
    // stay in place and in order.
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (Matches(*it, hwnd, filterMin, filterMax)) {
            *msg = *it;
            if (remove)
                q.posted.erase(it);
            return true;
        }
    }
    if (q.quit) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0};
        // A peek without PM_REMOVE leaves the quit request pending, so the next GetMessageA still
        // receives it.
        if (remove)
            q.quit = false;
        return true;
    }
    return false;
}

BOOL Post(DWORD threadId, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<Queue> q = QueueOf(threadId);
    // Fails when the id was never handed out or its thread has ended.
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        q->posted.push_back(MSG{hwnd, message, wParam, lParam});
    }
    // The notification comes after the lock is released, so a woken waiter does not immediately
    // block on the mutex.
    q->arrived.notify_all();
    return TRUE;
}

// Waits for a matching message; deadline null = no limit. Returns false on
// time-out.
bool Wait(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax,
          const std::chrono::steady_clock::time_point* deadline)
{
    // Only the calling thread's own queue is waited on.
    Queue& q = *Slot().queue;
    std::unique_lock<std::mutex> lock(q.mutex);
    for (;;) {
        if (TakeLocked(q, msg, hwnd, filterMin, filterMax, true))
            return true;
        // After a time-out the queue is checked once more without removing. On a match the loop
        // repeats and takes that message, and a spurious wake also just loops.
        if (deadline == nullptr)
            q.arrived.wait(lock);
        else if (q.arrived.wait_until(lock, *deadline) == std::cv_status::timeout &&
                 !TakeLocked(q, msg, hwnd, filterMin, filterMax, false))
            return false;
    }
}

} // namespace

DWORD GetCurrentThreadId()
{
    return Slot().id;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (msg == nullptr)
        return -1;
    // Without a deadline Wait only returns once it has a message. WM_QUIT gives FALSE, which ends
    // a GetMessageA loop.
    Wait(msg, hwnd, filterMin, filterMax, nullptr);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove)
{
    if (msg == nullptr)
        return FALSE;
    Queue& q = *Slot().queue;
    std::lock_guard<std::mutex> lock(q.mutex);
    // Never waits. PM_REMOVE decides whether the matched message, or the quit request, is taken
    // out or only copied.
    return TakeLocked(q, msg, hwnd, filterMin, filterMax, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    // Thread messages carry no window, so they are not dispatched and give 0.
    if (msg == nullptr || msg->hwnd == nullptr)
        return 0;
    return msg->hwnd->WndProc(msg->message, msg->wParam, msg->lParam);
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Post(threadId, nullptr, message, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window means a thread message to the caller's own queue.
    if (hwnd == nullptr)
        return Post(GetCurrentThreadId(), nullptr, message, wParam, lParam);
    if (hwnd->ownerThread == 0) {
        if (hwnd->Post(message, wParam, lParam))
            return TRUE;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return Post(hwnd->ownerThread, hwnd, message, wParam, lParam);
}

// Sets the flag on the calling thread's queue only. A second call before the request is taken
// replaces its exit code.
void PostQuitMessage(int exitCode)
{
    Queue& q = *Slot().queue;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.quit = true;
        q.quitCode = exitCode;
    }
    q.arrived.notify_all();
}

namespace platform {

void RemoveWindowMessages(HWND hwnd)
{
    if (hwnd == nullptr)
        return;
    // Queues are copied out under the registry lock and then cleaned one by one under their own
    // locks, so the two mutexes are never held together.
    std::vector<std::shared_ptr<Queue>> queues;
    {
        std::lock_guard<std::mutex> lock(TheRegistry().mutex);
        for (auto& [id, q] : TheRegistry().queues)
            queues.push_back(q);
    }
    for (auto& q : queues) {
        std::lock_guard<std::mutex> lock(q->mutex);
        std::erase_if(q->posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    }
}

} // namespace platform
