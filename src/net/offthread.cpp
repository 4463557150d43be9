#include "net/offthread.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <thread>

void runOffThread(const std::function<void()> &work)
{
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker([&] {
        work();
        done = true;
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    // The quit posted to the loop may still be queued; let it go with the loop.
    QCoreApplication::removePostedEvents(&loop);
}
