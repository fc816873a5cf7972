// Per-thread message queues.
#include "platform/kernel/MessageQueue.h"
#include "platform/files/Files.h"
#include "platform/kernel/Threads.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Empties this thread's queue so messages left by an earlier test cannot show up in the next one.
void Drain()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// A window whose procedure records each message and returns 7, so the value DispatchMessageA
// returns can be checked. Post counts its calls and answers with accept.
struct RecordingWindow : HWND__ {
    std::vector<UINT> seen;
    int posts = 0;
    bool accept = true;
    LRESULT WndProc(UINT message, WPARAM, LPARAM) override
    {
        seen.push_back(message);
        return 7;
    }
    bool Post(UINT, WPARAM, LPARAM) override
    {
        ++posts;
        return accept;
    }
};

// The quit is posted between the two user messages but is taken only after both, and GetMessageA
// returns false for it.
TEST(MessageQueue, PostedMessagesComeBeforeQuit)
{
    Drain();
    DWORD me = GetCurrentThreadId();
    EXPECT_NE(me, 0u);
    ASSERT_TRUE(PostThreadMessageA(me, WM_USER + 1, 10, 20));
    PostQuitMessage(3);
    ASSERT_TRUE(PostThreadMessageA(me, WM_USER + 2, 0, 0));
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    EXPECT_EQ(msg.wParam, 10u);
    EXPECT_EQ(msg.lParam, 20);
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)); // the quit is taken once
}

TEST(MessageQueue, PeekLeavesOrTakesTheMessage)
{
    Drain();
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 5, 0, 0);
    // PM_NOREMOVE leaves the message in place, so the PM_REMOVE peek below still finds it.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 5u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, WindowsOfThisThreadAreDispatched)
{
    Drain();
    RecordingWindow window, other;
    // With ownerThread set to this thread, posting puts the message on this thread's queue.
    window.ownerThread = GetCurrentThreadId();
    other.ownerThread = GetCurrentThreadId();
    ASSERT_TRUE(PostMessageA(&window, WM_USER + 1, 0, 0));
    ASSERT_TRUE(PostMessageA(&other, WM_USER + 2, 0, 0));
    ASSERT_TRUE(PostMessageA(&window, WM_USER + 3, 0, 0));
    // Both messages for window are dropped, and the one for other keeps its place.
    platform::RemoveWindowMessages(&window);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, &other);
    // The value returned is the one from the window procedure.
    EXPECT_EQ(DispatchMessageA(&msg), 7);
    EXPECT_EQ(other.seen, std::vector<UINT>{WM_USER + 2});
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(window.seen.empty());
}

TEST(MessageQueue, WindowWithoutOwnerThreadIsReachedThroughPost)
{
    RecordingWindow dialog;
    // Without an owner thread, PostMessageA calls the window's Post and returns its answer.
    // Nothing enters this thread's queue, so the peek below finds nothing.
    EXPECT_TRUE(PostMessageA(&dialog, WM_USER, 0, 0));
    dialog.accept = false;
    EXPECT_FALSE(PostMessageA(&dialog, WM_USER, 0, 0));
    EXPECT_EQ(dialog.posts, 2);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, OtherThreadsHaveTheirOwnQueue)
{
    struct Shared {
        DWORD id = 0;
        std::vector<UINT> got;
    } shared;
    // CreateThread writes the new thread's id into shared.id. The thread's loop ends at WM_QUIT,
    // which is not recorded.
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0))
                s->got.push_back(msg.message);
            return 0;
        },
        &shared, 0, &shared.id);
    ASSERT_NE(thread, nullptr);
    ASSERT_NE(shared.id, GetCurrentThreadId());
    ASSERT_TRUE(PostThreadMessageA(shared.id, WM_USER + 1, 0, 0));
    ASSERT_TRUE(PostThreadMessageA(shared.id, WM_USER + 2, 0, 0));
    ASSERT_TRUE(PostThreadMessageA(shared.id, WM_QUIT, 0, 0));
    // The wait is bounded at 10000 ms, so a thread that never sees its quit fails the test instead
    // of hanging it.
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(shared.got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    // The queue of an ended thread is gone.
    EXPECT_FALSE(PostThreadMessageA(shared.id, WM_USER, 0, 0));
    // An id the test expects to have no queue.
    EXPECT_FALSE(PostThreadMessageA(0xFFFFFFF0u, WM_USER, 0, 0));
}

} // namespace
