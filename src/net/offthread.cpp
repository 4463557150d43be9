#include "net/offthread.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <exception>
#include <thread>

void runOffThread(const std::function<void()> &work, UserInput input)
{
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        // An exception escaping a thread ends the program (std::terminate): it is
        // carried over to the calling thread instead.
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    if (!done)
        loop.exec(input == UserInput::Held ? QEventLoop::ExcludeUserInputEvents
                                           : QEventLoop::AllEvents);
    worker.join();
    // The quit posted to the loop may still be queued; let it go with the loop.
    QCoreApplication::removePostedEvents(&loop);
    if (failure)
        std::rethrow_exception(failure);
}
