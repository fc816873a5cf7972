/*
 * Lets tests wait on the user-interface thread, by polling a condition with a time bound or by
 * handling the ready events once.
 */
#include "GuiWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

namespace gui {

bool WaitFor(const std::function<bool()>& cond, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > limitMs)
            return false;
        // Events are handled during the wait, so the condition can change.
        QTest::qWait(5);
    }
    return true;
}

void Pump()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace gui
