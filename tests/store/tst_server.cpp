#include "store/archiveconnection.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/archivefixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

// An archive on a Firebird server: "percorso.txt" names "localhost:/folder" and the
// same client library opens it remotely. Needs the Debian package firebird3.0-server
// (its security database holds SYSDBA with the administrator password).
class ServerTest : public ArchiveFixture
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
            // Its own lock folder, so it never shares lock files with embedded users.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("FIREBIRD_LOCK", m_lock.path());
            env.insert("FIREBIRD_TMP", m_lock.path());
            m_server.setProcessEnvironment(env);
            m_server.start("/usr/sbin/firebird", {});
            for (int i = 0; i < 50 && !listening(); ++i)
                QThread::msleep(100);
        }
        if (!listening())
            GTEST_SKIP() << "the Firebird server could not be started";
    }

    void TearDown() override
    {
        dm.reset();
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
            m_server.waitForFinished(2000);
        }
    }

    QTemporaryDir m_lock;
    QProcess m_server;
};

TEST_F(ServerTest, PercorsoNamingAHostOpensTheArchiveOnTheServer)
{
    QTemporaryDir shared;
    const QString file = shared.filePath("Archivio 1.TCRDB");
    ASSERT_TRUE(QFile::copy(archive(), file));
    QFile percorso(QDir(folder()).filePath("percorso.txt"));
    ASSERT_TRUE(percorso.open(QIODevice::WriteOnly));
    percorso.write(("localhost:" + shared.path() + "\n" + shared.path() + "\n").toUtf8());
    percorso.close();

    openSession();
    EXPECT_EQ(dm->Database->path(), "localhost:" + file);
    EXPECT_GT(dm->TDescrizioni->rowCount(), 0);
}
