#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Lets go of a large container of rows on a worker thread: destroying the hundreds of
// thousands of rows of a whole journal costs the user's thread far more than reading
// the month that replaces them. Its texts and values are no one else's to change
// (shared copies count their users atomically), so another thread may free them.
// A small container goes at once. `container` is empty afterwards.
//
// The worker starts only once the events waiting now (the grid's new rows laid out
// and painted) are done: freeing millions of blocks takes the allocator's lock again
// and again, and would otherwise slow every allocation of the user's thread while it
// shows the rows that replace them.
namespace Disposal {

// The containers handed over whose worker has not started yet.
inline std::vector<std::function<void()>> &waiting()
{
    static std::vector<std::function<void()>> list;
    return list;
}

inline void startWaiting()
{
    std::vector<std::function<void()>> drops = std::exchange(waiting(), {});
    for (std::function<void()> &drop : drops)
        QThreadPool::globalInstance()->start(std::move(drop));
}

// Starts the waiting workers on an event of low priority, which the event loop takes
// after the layout and paint events already posted.
class Starter final : public QObject
{
public:
    static void post()
    {
        // Gone with an application that ended, made again for the next one.
        static QPointer<Starter> starter;
        if (!starter)
            starter = new Starter(QCoreApplication::instance());
        QCoreApplication::postEvent(starter, new QEvent(QEvent::User), Qt::LowEventPriority);
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        startWaiting();
        return true;
    }

private:
    using QObject::QObject;
};

} // namespace Disposal

template <class Container> void disposeInBackground(Container &container)
{
    constexpr qsizetype kLarge = 20000;
    if (container.size() < kLarge) {
        container = Container();
        return;
    }
    auto held = std::make_shared<Container>(std::exchange(container, Container()));
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) { // no event loop of the user's
        QThreadPool::globalInstance()->start([held]() mutable { held.reset(); });
        return;
    }
    const bool first = Disposal::waiting().empty();
    Disposal::waiting().push_back([held]() mutable { held.reset(); });
    if (first)
        Disposal::Starter::post();
}

// Waits until every container handed over so far is gone, for a caller that gives
// the memory back to the system next.
inline void waitForDisposals()
{
    Disposal::startWaiting();
    QThreadPool::globalInstance()->waitForDone();
}
