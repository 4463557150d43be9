#pragma once

#include "support/printers.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

// A test server script of this folder run by Debian's Python as a child process,
// listening on 127.0.0.1 at a port of its choosing; killed when this object goes.
class LocalServer final
{
public:
    LocalServer() = default;
    LocalServer(const LocalServer &) = delete;
    LocalServer &operator=(const LocalServer &) = delete;
    ~LocalServer() { stop(); }

    // Starts `script` (a file name beside this header) and waits at most ten seconds
    // for it to say its port. On failure `error` says why.
    bool start(const QString &script, const QStringList &arguments, QString *error = nullptr)
    {
        const QString path =
            QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QLatin1Char('/') + script;
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"), QStringList{path} + arguments);
        QDeadlineTimer deadline(10000);
        QByteArray out;
        while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            out += m_process.readAllStandardOutput();
            const int at = out.indexOf("PORT ");
            const int end = out.indexOf('\n', at);
            if (at >= 0 && end > at) {
                m_port = out.mid(at + 5, end - at - 5).trimmed().toInt();
                return m_port > 0;
            }
        }
        if (error)
            *error = QString::fromUtf8(out + m_process.readAllStandardError());
        stop();
        return false;
    }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    int port() const { return m_port; }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    int m_port = 0;
};
