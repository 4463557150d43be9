#include "widgets/changefollower.h"

#include "store/archiveevents.h"
#include "store/dberror.h"
#include "store/servercalls.h"
#include "store/sharedarchive.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

ChangeFollower::ChangeFollower(QWidget *window, ArchiveEvents *events, const QStringList &tables,
                               std::function<void()> refresh, std::function<bool()> ready)
    : QObject(window), m_window(window), m_refresh(std::move(refresh)), m_ready(std::move(ready))
{
    for (const QString &t : tables)
        m_names << SharedArchive::eventName(t);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ChangeFollower::apply);
    m_clock.start();
    if (events)
        connect(events, &ArchiveEvents::posted, this, &ChangeFollower::noticed);
    window->installEventFilter(this);
    qApp->installEventFilter(this); // the user's input in the window, to wait for a pause
}

void ChangeFollower::noticed(const QStringList &posted)
{
    if (!std::any_of(posted.cbegin(), posted.cend(),
                     [this](const QString &n) { return m_names.contains(n); }))
        return;
    if (!m_pending)
        m_pendingSinceMs = m_clock.elapsed();
    m_pending = true;
    schedule();
}

void ChangeFollower::schedule()
{
    if (m_timer.isActive() || !m_pending)
        return;
    const qint64 now = m_clock.elapsed();
    m_timer.start(int(std::max<qint64>(m_timing.mergeMs, m_nextAllowedMs - now)));
}

bool ChangeFollower::canApply() const
{
    if (!m_window || !m_window->isVisible() || ServerCalls::isWaiting())
        return false;
    // A window opened from this one (an editor, a question) works on the rows shown:
    // reading them under it would move its row. Its return applies what was kept.
    const QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != m_window->window())
        return false;
    const qint64 now = m_clock.elapsed();
    if (now - m_lastInputMs < m_timing.userPauseMs &&
        now - m_pendingSinceMs < m_timing.longestGapMs)
        return false;
    return !m_ready || m_ready();
}

void ChangeFollower::apply()
{
    if (!m_pending)
        return;
    if (!canApply()) {
        // Hidden, the window's showing starts it again; otherwise look again shortly.
        if (m_window && m_window->isVisible())
            m_timer.start(m_timing.mergeMs);
        return;
    }
    m_pending = false;
    const qint64 start = m_clock.elapsed();
    try {
        m_refresh();
    } catch (const DbError &) {
        // Left for the user's next action to meet and report.
    }
    ++m_refreshes;
    const qint64 end = m_clock.elapsed();
    const qint64 gap = std::clamp<qint64>((end - start) * m_timing.costFactor, m_timing.mergeMs,
                                          m_timing.longestGapMs);
    m_nextAllowedMs = end + gap;
    emit refreshed();
    schedule(); // notices that came during the refresh
}

bool ChangeFollower::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (watched == m_window)
            schedule();
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        if (auto *w = qobject_cast<QWidget *>(watched);
            m_window && w && (w == m_window || m_window->isAncestorOf(w)))
            m_lastInputMs = m_clock.elapsed();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
