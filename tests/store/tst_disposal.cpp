// Large row lists let go of on a worker thread: every row is freed, and the wait for
// the disposals returns only once they are all done.
#include "store/disposal.h"

#include <QTest>
#include <QVector>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<int> g_destroyed{0};

struct Row
{
    Row() = default;
    Row(const Row &) = default;
    ~Row() { ++g_destroyed; }
    QString text = QStringLiteral("riga");
};

QVector<Row> rows(int n)
{
    QVector<Row> v(n);
    g_destroyed = 0;
    return v;
}

} // namespace

TEST(Disposal, SmallListsGoAtOnceLargeOnesAllGoBeforeTheWaitReturns)
{
    for (const int n : {10, 19999, 20000, 150000}) {
        SCOPED_TRACE(n);
        QVector<Row> v = rows(n);
        disposeInBackground(v);
        EXPECT_TRUE(v.isEmpty());
        if (n < 20000) {
            EXPECT_EQ(g_destroyed.load(), n);
        }
        waitForDisposals();
        EXPECT_EQ(g_destroyed.load(), n);
    }
}

// From the user's thread the worker starts once the events waiting now are done; from
// another thread at once. Either way every row goes.
TEST(Disposal, LargeListsGoFromEveryThread)
{
    const int n = 100000;
    QVector<Row> mine = rows(n);
    disposeInBackground(mine);
    EXPECT_TRUE(QTest::qWaitFor([] { return g_destroyed.load() == n; }, 20000))
        << g_destroyed.load();

    QVector<Row> theirs = rows(n);
    std::thread([&theirs] { disposeInBackground(theirs); }).join();
    EXPECT_TRUE(theirs.isEmpty());
    waitForDisposals();
    EXPECT_EQ(g_destroyed.load(), n);
}
