#pragma once

#include <QThreadPool>

#include <utility>

// Lets go of a large container of rows on a worker thread: destroying the hundreds of
// thousands of rows of a whole journal costs the user's thread far more than reading
// the month that replaces them. Its texts and values are no one else's to change
// (shared copies count their users atomically), so another thread may free them.
// A small container goes at once. `container` is empty afterwards.
template <class Container> void disposeInBackground(Container &container)
{
    constexpr qsizetype kLarge = 20000;
    if (container.size() < kLarge) {
        container = Container();
        return;
    }
    auto *held = new Container(std::exchange(container, Container()));
    QThreadPool::globalInstance()->start([held] { delete held; });
}

// Waits until every container handed over so far is gone, for a caller that gives
// the memory back to the system next.
inline void waitForDisposals()
{
    QThreadPool::globalInstance()->waitForDone();
}
