#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a desktop logging out, a terminal closed, Ctrl+C) as
// an ordinary event of the main thread: the handler only writes the signal's number
// into a pipe, and `received` is emitted from the event loop that reads it, where the
// program may end the way the user ends it.
//
// The embedded engine installs handlers of its own for the same signals when it first
// attaches an archive, and they shut every connection down while the program goes on.
// install() replaces them; call it again after each attachment.
class EndSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EndSignals)
public:
    explicit EndSignals(QObject *parent = nullptr);
    // Gives the signals back their default action.
    ~EndSignals() override;

    void install();

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
