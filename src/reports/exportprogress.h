#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

class QWidget;

// The progress of a long export over its window: "Esportazione in corso..." with
// "Annulla", shown once the work has lasted half a second. While it runs, the
// events are let through a few times a second, so the windows stay painted and
// "Annulla" is heard. Without a parent it shows nothing and never stops the work.
class ExportProgress
{
public:
    ExportProgress(QWidget *parent, int total);
    ~ExportProgress();
    ExportProgress(const ExportProgress &) = delete;
    ExportProgress &operator=(const ExportProgress &) = delete;

    // `done` of the total so far; false once the user asked to stop.
    bool step(int done);
    bool shown() const { return m_dialog; }

private:
    QWidget *m_parent;
    int m_total;
    QElapsedTimer m_clock;
    qint64 m_lastEvents = 0;
    bool m_cancelled = false;
    QPointer<QProgressDialog> m_dialog;
};
