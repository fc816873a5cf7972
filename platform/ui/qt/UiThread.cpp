#include "platform/ui/UiThread.h"

#include "platform/ui/qt/QtWindowHandle.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace platform::ui {

bool IsUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

LRESULT RunOnUiThread(const std::function<LRESULT()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread())
        return work();
    LRESULT result = 0;
    QMetaObject::invokeMethod(
        app, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

void PumpMessagesUntil(const std::function<bool()>& done)
{
    // A thread that ends sends no event; the timer makes sure the condition
    // is looked at again even then.
    QTimer tick;
    tick.start(50);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace platform::ui

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window that is gone answers at once, without waiting for the
    // user-interface thread.
    if (!platform::ui::QtWindowHandle::IsLive(hwnd))
        return 0;
    return platform::ui::RunOnUiThread([&]() -> LRESULT {
        platform::ui::QtWindowHandle* h = platform::ui::QtWindowHandle::From(hwnd);
        // A destroyed window (or none) answers nothing.
        return h != nullptr ? h->WndProc(message, wParam, lParam) : 0;
    });
}

BOOL IsWindow(HWND hwnd)
{
    return platform::ui::QtWindowHandle::IsLive(hwnd) ? TRUE : FALSE;
}
