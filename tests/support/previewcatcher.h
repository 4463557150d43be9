#pragma once

#include "reports/reportpreview.h"

#include <QApplication>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// While it lives, takes every report preview that opens: records the report it
// shows and the window it was opened over, lets `look` see it, and closes it, so
// that the step which opened it returns. Header only: for the tests of windows
// whose libraries link the report engine.
class PreviewCatcher final
{
public:
    explicit PreviewCatcher(std::function<void(ReportPreview &)> look = {})
        : m_look(std::move(look))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    PreviewCatcher(const PreviewCatcher &) = delete;
    PreviewCatcher &operator=(const PreviewCatcher &) = delete;

    std::vector<std::shared_ptr<const Report>> reports;
    std::vector<QWidget *> parents;

private:
    void poll()
    {
        auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
        if (!preview || !preview->isVisible())
            return;
        reports.push_back(preview->report());
        parents.push_back(preview->parentWidget());
        if (m_look)
            m_look(*preview);
        preview->reject();
    }

    std::function<void(ReportPreview &)> m_look;
    QTimer m_timer;
};
