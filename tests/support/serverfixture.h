#pragma once

#include "store/dberror.h"
#include "support/archivefixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

// An archive on the Firebird server of this machine: "percorso.txt" names
// "localhost:/folder" and the same client library opens it remotely. Needs the Debian
// package firebird3.0-server (its security database holds SYSDBA with the administrator
// password). The server is started when nothing listens on its port.
class ServerFixture : public ArchiveFixture
{
protected:
    static bool listening()
    {
        // By name: Debian's server binds "localhost", which is ::1 alone on a machine whose
        // hosts file gives localhost both addresses.
        QTcpSocket s;
        s.connectToHost(QStringLiteral("localhost"), 3050);
        return s.waitForConnected(300);
    }

    void SetUp() override
    {
        ArchiveFixture::SetUp();
        if (!QFile::exists("/usr/sbin/firebird"))
            GTEST_SKIP() << "firebird3.0-server is not installed";
        if (!listening()) {
            startServer();
            waitUntilAttachable();
        }
        if (!listening())
            GTEST_SKIP() << "the Firebird server could not be started";
    }

    // A server just started listens a moment before it takes attachments ("Failed to
    // establish a connection"): attach a copy of the archive until one goes through.
    void waitUntilAttachable() const
    {
        QTemporaryDir probe;
        const QString file = probe.filePath(QStringLiteral("probe.TCRDB"));
        if (!QFile::copy(archive(), file))
            return;
        for (int i = 0; i < 50; ++i) {
            try {
                exec(QStringLiteral("localhost:") + file,
                     QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE"));
                return;
            } catch (const DbError &) {
                QThread::msleep(100);
            }
        }
    }

    void TearDown() override { dm.reset(); }

    // One server for the whole test program, stopped when the program's tests are over
    // (a server stopped after each test would go from under another test program that
    // found it running); the server tests share ctest's lock "firebird-server".
    static void startServer()
    {
        struct Server final : ::testing::Environment
        {
            QTemporaryDir lock;
            QProcess process;
            void TearDown() override
            {
                if (process.state() == QProcess::NotRunning)
                    return;
                process.terminate();
                if (!process.waitForFinished(5000))
                    process.kill();
                process.waitForFinished(2000);
            }
        };
        static Server *server = nullptr;
        if (!server) {
            server = new Server; // owned by GoogleTest from here on
            ::testing::AddGlobalTestEnvironment(server);
        }
        if (server->process.state() != QProcess::NotRunning)
            return;
        // Its own lock folder, so it never shares lock files with embedded users.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD_LOCK", server->lock.path());
        env.insert("FIREBIRD_TMP", server->lock.path());
        server->process.setProcessEnvironment(env);
        server->process.start("/usr/sbin/firebird", {});
        for (int i = 0; i < 50 && !listening(); ++i)
            QThread::msleep(100);
    }

    // Puts "Archivio 1" into a folder of its own and names it in "percorso.txt" through
    // the server, so that the session opens it there; gives the server path.
    QString shareArchive(const QString &host = QStringLiteral("localhost:"))
    {
        const QString file = m_shared.filePath("Archivio 1.TCRDB");
        if (!QFile::exists(file))
            QFile::copy(archive(), file);
        QFile percorso(QDir(folder()).filePath("percorso.txt"));
        if (percorso.open(QIODevice::WriteOnly))
            percorso.write((host + m_shared.path() + "\n" + m_shared.path() + "\n").toUtf8());
        return host + file;
    }
    QString sharedFolder() const { return m_shared.path(); }

    QTemporaryDir m_shared;
};

// A session of this program on "Archivio 1" shared through the server, opened before
// each test, for tests where another program works on the same archive; `path` is the
// archive's server path, for the other program's own connection.
class SharedSessionFixture : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped())
            return;
        path = shareArchive();
        openSession();
    }

    QString path;
};
