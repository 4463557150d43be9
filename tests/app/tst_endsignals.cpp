#include "app/session.h"
#include "store/archiveconnection.h"
#include "store/programfolder.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "support/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

// The embedded engine puts handlers of its own in place of the program's for the end
// signals when it first attaches an archive in the process, and from then on a
// SIGTERM would shut the connections down while the program went on. That first
// attachment must happen inside the session here, as in the program: this test
// program attaches nothing before it (a child process builds the template).

namespace {

const char *kBuildTemplate = "TACCURO_TEST_BUILD_TEMPLATE";

} // namespace

// Run by the test below in a child process of this program.
TEST(EndSignalsChild, BuildsTheTemplate)
{
    const QString path = qEnvironmentVariable(kBuildTemplate);
    if (path.isEmpty())
        GTEST_SKIP() << "the parent test runs this in a child process";
    ProgramFolder::buildTemplate(path, QStringLiteral("SYSDBA"), QStringLiteral("tallowfin"));
    EXPECT_TRUE(QFile::exists(path));
}

TEST(EndSignals, SigtermAfterTheSessionsFirstAttachmentEndsTheProgramCleanly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    ASSERT_TRUE(QDir().mkpath(ProgramFolder::archivesFolder(folder)));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kBuildTemplate), ProgramFolder::templatePath(folder));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=EndSignalsChild.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    ProgramFolder::setUp(folder, QStringLiteral("SYSDBA"), QStringLiteral("tallowfin"));
    const QString archive = ProgramFolder::archivesFolder(folder) + "Archivio 1.TCRDB";

    auto user = std::make_shared<ScriptedDialogs>();
    {
        TDM dm(folder, user);
        Session session(dm);
        session.setSplashHoldMs(0);
        session.setPasswordGate([](TDM &) { return Session::PasswordAnswer{true, false, {}}; });
        session.ApriArchivio(archive); // the engine's first attachment in this process
        ASSERT_TRUE(session.sessionStarted()) << user->notices.join('\n').toStdString();
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        // Should the signal be lost, the program is ended so the test ends anyway.
        QTimer::singleShot(5000, &session, [&session] {
            if (!session.ended()) {
                ADD_FAILURE() << "SIGTERM did not end the program";
                session.endProgram(99);
            }
        });
        EXPECT_EQ(session.exec(), 0);
        EXPECT_TRUE(session.ended());
        EXPECT_TRUE(!session.mainWindow() || !session.mainWindow()->isVisible());
        // The engine did not shut the connection under the program's feet (its
        // handler would, on a thread of its own, shortly after the signal).
        QTest::qWait(1000);
        ASSERT_TRUE(dm.Database->isConnected());
        EXPECT_NO_THROW(EXPECT_GT(
            Query::scalar(*dm.TSGenerico, "SELECT COUNT(*) FROM TDESCRIZIONI").toInt(), 0));
        dm.Database->disconnect();
    }
    EXPECT_TRUE(user->notices.isEmpty()) << user->notices.join('\n').toStdString();
}
