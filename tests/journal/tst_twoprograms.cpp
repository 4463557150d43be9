#include "journal/tfelencopnota.h"
#include "journal/tfpnota.h"
#include "journalcore/vttotali.h"
#include "store/archiveconnection.h"
#include "store/tdm.h"
#include "support/serverfixture.h"
#include "support/typing.h"
#include "support/windowdriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <iostream>
#include <memory>

namespace {

constexpr int kEntriesEach = 200;

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Two programs on one archive of the Firebird server, each adding entries through its
// own register and entry editor at the same time: each program is this test program
// run again as a child process with the role "program" (the test below), so the two
// share nothing but the server.
class TwoProgramsTest : public ServerFixture
{
protected:
    void TearDown() override
    {
        m_register.reset();
        ServerFixture::TearDown();
    }
    std::unique_ptr<TFElencoPNota> m_register;
};

// One of the two programs: adds its entries as a user would, says it is done, waits
// for the other, lets the other's last commits reach its register, and writes down
// what its register shows.
TEST_F(TwoProgramsTest, OneProgram)
{
    const QString role = env("TACCURO_TRIAL_ROLE");
    if (role.isEmpty())
        GTEST_SKIP() << "run by TwoProgramsTest.AddEntriesAtOnce";
    const QString shared = env("TACCURO_TRIAL_SHARED");
    const QString meeting = env("TACCURO_TRIAL_MEETING");
    QFile percorso(QDir(folder()).filePath("percorso.txt"));
    ASSERT_TRUE(percorso.open(QIODevice::WriteOnly));
    percorso.write(("localhost:" + shared + "\n" + shared + "\n").toUtf8());
    percorso.close();
    openSession();
    m_register = std::make_unique<TFElencoPNota>();
    ASSERT_TRUE(showActive(m_register.get()));
    auto *add = child<QPushButton>(*m_register, "BNuovo");

    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= kEntriesEach; ++i) {
        onEditor<TFPNota>([&](TFPNota &e) {
            typeText(e.findChild<QPlainTextEdit *>("EOperazione"),
                     QStringLiteral("Programma %1, voce %2").arg(role).arg(i));
            QLineEdit *cash = e.findChild<QLineEdit *>("EImporto");
            cash->selectAll();
            typeText(cash, QString::number(i));
            QTest::keyClick(&e, Qt::Key_F10);
        });
        add->click();
        ASSERT_TRUE(user->errors.isEmpty()) << user->errors.join('\n').toStdString();
        ASSERT_TRUE(user->notices.isEmpty()) << user->notices.join('\n').toStdString();
    }
    const qint64 adding = clock.elapsed();
    ASSERT_TRUE(writeFile(meeting + "/done" + role, QByteArray::number(adding)));
    const QString otherDone = meeting + "/done" + (role == "1" ? "2" : "1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(otherDone); }, 90000));
    // No refresh asked for: the other's last commits arrive as events, merged into a
    // refresh that waits its turn after the last one.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return m_register->rowSet().size() == 2 * kEntriesEach; }, 20000));
    QByteArray shown;
    for (const VTTotali::Row &r : m_register->rowSet().rows())
        shown += QStringLiteral("%1|%2|%3|%4\n")
                     .arg(r.Id)
                     .arg(r.Operazione)
                     .arg(r.AvereC)
                     .arg(r.SaldoCassa)
                     .toUtf8();
    shown += "closing " + QByteArray::number(m_register->balances().closing.cash, 'f', 2) + "\n";
    ASSERT_TRUE(writeFile(meeting + "/register" + role, shown));
}

// 2 x 200 entries at once: 400 entries with 400 distinct IDs, and both registers show
// the same rows and balances.
TEST_F(TwoProgramsTest, AddEntriesAtOnce)
{
    if (!env("TACCURO_TRIAL_ROLE").isEmpty())
        GTEST_SKIP();
    shareArchive();
    // The archive is set up on the server once, as an office does before its users
    // start: the first opening's schema upgrade is no race between the two.
    openSession();
    dm->Database->disconnect();
    QTemporaryDir meeting;
    QProcess programs[2];
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("TACCURO_TRIAL_ROLE", QString::number(i + 1));
        e.insert("TACCURO_TRIAL_SHARED", sharedFolder());
        e.insert("TACCURO_TRIAL_MEETING", meeting.path());
        programs[i].setProcessEnvironment(e);
        programs[i].setProcessChannelMode(QProcess::MergedChannels);
        programs[i].start(QCoreApplication::applicationFilePath(),
                          {"--gtest_filter=TwoProgramsTest.OneProgram"});
    }
    for (QProcess &p : programs) {
        const bool ended = p.waitForFinished(110000);
        if (!ended)
            p.kill();
        EXPECT_TRUE(ended && p.exitCode() == 0) << p.readAll().toStdString();
    }
    const qint64 total = clock.elapsed();
    const QString path = "localhost:" + sharedFolder() + "/Archivio 1.TCRDB";
    EXPECT_EQ(firstRow(path, "SELECT COUNT(*), COUNT(DISTINCT ID) FROM TPNOTA"),
              (QVariantList{2 * kEntriesEach, 2 * kEntriesEach}));
    const QByteArray first = readFile(meeting.filePath("register1"));
    const QByteArray second = readFile(meeting.filePath("register2"));
    EXPECT_EQ(first.count('\n'), 2 * kEntriesEach + 1);
    EXPECT_EQ(first, second);
    std::cout << "  two programs, " << kEntriesEach << " entries each through the editor: "
              << readFile(meeting.filePath("done1")).toStdString() << " ms and "
              << readFile(meeting.filePath("done2")).toStdString() << " ms of adding, " << total
              << " ms in all; " << first.count('\n') - 1 << " rows in each register, "
              << first.split('\n').value(first.count('\n') - 1).toStdString() << "\n";
}
