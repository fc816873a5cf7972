/*
 * Starts threads that run a plain start routine and lets callers wait on them through a HANDLE.
 * CreateThread wraps a std::thread in a ThreadObject, which is a KernelObject, and shares a
 * ThreadState with the thread's body. The body sets finished under the mutex and notifies once the
 * routine returns. WaitForSingleObject waits on that condition. Destroying the object joins a
 * finished thread and detaches a running one, which keeps the state alive through its own
 * shared_ptr copy.
 */
#include "platform/kernel/Threads.h"

#include "platform/kernel/KernelObject.h"
#include "platform/kernel/MessageQueue.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A started thread. The handle may be closed before the thread ends: the
// thread then runs on detached and its shared state outlives the handle.
struct ThreadState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

struct ThreadObject : platform::KernelObject {
    std::shared_ptr<ThreadState> state = std::make_shared<ThreadState>();
    std::thread thread;
    ~ThreadObject() override
    {
        if (thread.joinable()) {
            bool finished;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                finished = state->finished;
            }
            if (finished)
                thread.join();
            else
                thread.detach();
        }
    }
};

} // namespace

HANDLE CreateThread(void*, std::size_t, LPTHREAD_START_ROUTINE start, void* param, DWORD,
                    DWORD* threadId)
{
    if (start == nullptr)
        return nullptr;
    auto* object = new ThreadObject;
    std::promise<DWORD> id;
    std::future<DWORD> idReady = id.get_future();
    try {
        // The body reaches the promise by reference, so CreateThread waits for the id below before
        // the promise goes out of scope; finished is set only after start returns.
        object->thread = std::thread([start, param, state = object->state, &id] {
            id.set_value(GetCurrentThreadId());
            start(param);
            std::lock_guard<std::mutex> lock(state->mutex);
            state->finished = true;
            state->done.notify_all();
        });
    } catch (const std::system_error&) {
        // The thread never started, so the object's destructor finds nothing joinable.
        delete object;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    DWORD tid = idReady.get();
    if (threadId)
        *threadId = tid;
    return static_cast<platform::KernelObject*>(object);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs)
{
    // A handle that is not a thread, or a null handle, fails at once rather than waiting.
    auto* object = dynamic_cast<ThreadObject*>(static_cast<platform::KernelObject*>(handle));
    if (object == nullptr)
        return WAIT_FAILED;
    std::unique_lock<std::mutex> lock(object->state->mutex);
    auto finished = [&] { return object->state->finished; };
    // A timeout of 0 checks finished once and gives WAIT_TIMEOUT if the thread still runs.
    if (timeoutMs == INFINITE)
        object->state->done.wait(lock, finished);
    else if (!object->state->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), finished))
        return WAIT_TIMEOUT;
    return WAIT_OBJECT_0;
}

void Sleep(DWORD ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
