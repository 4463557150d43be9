#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class ArchiveEvents;
class QWidget;

// Makes a window follow other programs' commits on a server archive. The notices of a
// burst are merged into one refresh, and refreshes are spaced by what they cost: after
// one that took d, the next waits at least `costFactor` × d (within `longestGapMs`), so a
// window over a large period reads it again a few times a minute under a busy office's
// load and answers the user in between. A notice that comes while the refresh cannot run
// (the window hidden, a modal window opened over it, `ready` false, a server call
// waiting) is kept and applied as soon as it can; one that comes while the user works
// in the window waits for a pause, so that keys never wait for a refresh not asked for.
class ChangeFollower final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangeFollower)
public:
    struct Timing
    {
        int mergeMs = 250;
        int costFactor = 10;
        int longestGapMs = 30000;
        // A refresh waits for the user to pause this long in the window (keys, clicks,
        // the wheel), for at most longestGapMs after the notice.
        int userPauseMs = 600;
    };

    ChangeFollower(QWidget *window, ArchiveEvents *events, const QStringList &tables,
                   std::function<void()> refresh, std::function<bool()> ready = {});

    void setTiming(const Timing &timing) { m_timing = timing; }
    // A notice is waiting for its refresh.
    bool isPending() const { return m_pending; }
    // Refreshes run since the window started following.
    int refreshCount() const { return m_refreshes; }

signals:
    void refreshed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void noticed(const QStringList &posted);
    void apply();
    bool canApply() const;
    void schedule();

    QPointer<QWidget> m_window;
    QStringList m_names;
    std::function<void()> m_refresh;
    std::function<bool()> m_ready;
    Timing m_timing;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_nextAllowedMs = 0;
    qint64 m_pendingSinceMs = 0;
    qint64 m_lastInputMs = -1000000;
    bool m_pending = false;
    int m_refreshes = 0;
};
