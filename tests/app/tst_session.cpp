/*
 * Runs a Session against real archive files and judges it by what it leaves behind: its ended,
 * started and exit-code state, the messages collected in user, the database connection, the log
 * and the files on disk. The fixture builds each session on dm with a canned password answer, so
 * session goes before dm and a test that needs a fresh start rebuilds it. Calls that open a modal
 * window block, so the code that answers the window is queued on a zero timer first and runs
 * inside that window's event loop. The parameterised suites repeat one script over causes of
 * failed openings and over end signals.
 */
#include "app/session.h"
#include "app/tfseldatabase.h"
#include "archives/tfdatabase.h"
#include "duedates/tfscadenze.h"
#include "duedatescore/duedatestore.h"
#include "forms/navigator.h"
#include "store/archiveconnection.h"
#include "store/dberror.h"
#include "store/errorlog.h"
#include "store/historyseal.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/filemode.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <ostream>

#include <sys/mount.h>
#include <unistd.h>

// The program's start-up and archive session on real archive files.
class SessionTest : public ArchiveFixture
{
protected:
    // The base set-up comes first because the session is built on the dm it provides.
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        session = std::make_unique<Session>(*dm);
        session->setSplashHoldMs(0);
        acceptPassword(true);
    }
    // The reverse of SetUp: the session was built on *dm, so it is destroyed before the base class
    // takes its own state down.
    void TearDown() override
    {
        session.reset();
        ArchiveFixture::TearDown();
    }
    // Puts a fixed answer where the password window would be, so no test has to type one. The flag
    // is captured by value because the gate runs long after this call has returned.
    void acceptPassword(bool accepted)
    {
        session->setPasswordGate([accepted](TDM &) {
            return Session::PasswordAnswer{accepted, false, {}};
        });
    }

public:
    using ArchiveFixture::archive;
    using ArchiveFixture::folder;
    // Replaces the whole percorso.txt in the program folder. It is public because the failure
    // cases call it from plain lambdas outside the class. The ASSERT leaves this helper alone, not
    // the calling test.
    void writePercorso(const QByteArray &text)
    {
        QFile f(QDir(folder()).filePath("percorso.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // A pointer rather than a member object, so that a test can drop the session before dm and
    // build another one in the same run.
    std::unique_ptr<Session> session;
};

// The password opens the history's seal and the opening checks it: nothing is said
// on a sound archive, a break at once (and in the log) on an altered one.
TEST_F(SessionTest, TheOpeningSaysAtOnceThatTheHistoryWasAltered)
{
    const QString password = dm->settings().initialPassword();
    // Builds the session from whatever dm points to at the time of the call, so the same steps
    // serve the sound archive and, after dm is replaced, the altered one.
    const auto openWithPassword = [&] {
        session = std::make_unique<Session>(*dm);
        session->setSplashHoldMs(0);
        session->setPasswordGate([password](TDM &d) {
            HistorySeal(d).unlock(password); // as the password window does
            return Session::PasswordAnswer{true, false, {}};
        });
        session->ApriArchivio(archive());
    };
    openWithPassword();
    EXPECT_TRUE(user->notices.isEmpty()) << user->notices.join('\n').toStdString();
    // Both session and dm go before the trigger is switched off, so the change happens while the
    // program has the archive closed and the next opening has to discover it.
    session.reset();
    dm.reset();
    exec(archive(), "ALTER TRIGGER TPNOTA_STORICO INACTIVE");
    dm = std::make_unique<TDM>(folder(), user);
    openWithPassword();
    const QString said = "Lo storico dell'archivio è stato alterato: il trigger TPNOTA_STORICO "
                         "della tabella TPNOTA è stato disattivato.";
    // The same user object serves both openings. It was empty after the first, so the first notice
    // here comes from the second. The notice may go on after this sentence, hence startsWith,
    // while pendingBreak further down must equal it exactly.
    ASSERT_FALSE(user->notices.isEmpty());
    EXPECT_TRUE(user->notices.first().startsWith(said)) << user->notices.first().toStdString();
    QFile log(ErrorLog(folder()).fileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(said));
    EXPECT_EQ(HistorySeal(*dm).pendingBreak(), said);
}

TEST_F(SessionTest, ApriOpensArchivio1AndStartsTheSessionWithEveryView)
{
    // Queued before start(), which blocks in the selection window; the timer fires in that
    // window's own event loop and presses the button a user would.
    QTimer::singleShot(0, [this] {
        auto *dlg = qobject_cast<TFSelDatabase *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Seleziona Archivio Database");
        EXPECT_EQ(dlg->archives()->currentText(), "Archivio 1");
        dlg->openButton()->click();
    });
    EXPECT_TRUE(session->start());
    EXPECT_EQ(dm->archivePath(), archive());
    for (TableView *v : {dm->TCliente, dm->TBanche, dm->TDescrizioni, dm->TPred, dm->TOperazioni})
        EXPECT_TRUE(v->isOpen());
    EXPECT_GT(dm->TDescrizioni->rowCount(), 0);
    // The journal and the contacts are read when their windows open, not at the start.
    EXPECT_FALSE(dm->TPNota->isOpen());
    EXPECT_FALSE(dm->TRubrica->isOpen());
}

// "&Gestore Archivi" hands over to the archive manager: the archive it opens starts
// the session; closing it ends the program.
TEST_F(SessionTest, TheArchiveManagerOpensWhatItPicksOrEndsTheProgram)
{
    ASSERT_TRUE(QFile::copy(archive(), QFileInfo(archive()).path() + "/Prova.TCRDB"));
    // The flag is both the script and the expected result: true opens Prova.TCRDB and must start
    // the session, false closes the manager and must end it.
    for (const bool pick : {true, false}) {
        SCOPED_TRACE(pick ? "picked" : "closed");
        session = std::make_unique<Session>(*dm);
        session->setSplashHoldMs(0);
        acceptPassword(true);
        // Two nested timers for two nested windows. The outer one finds the selection window and
        // queues the inner one before clicking, because the click does not return while the
        // manager is up.
        QTimer::singleShot(0, [pick] {
            auto *selection = qobject_cast<TFSelDatabase *>(QApplication::activeModalWidget());
            ASSERT_NE(selection, nullptr);
            QTimer::singleShot(0, [pick] {
                auto *manager = qobject_cast<TFDatabase *>(QApplication::activeModalWidget());
                ASSERT_NE(manager, nullptr);
                if (!pick) {
                    manager->close();
                    return;
                }
                ASSERT_TRUE(manager->selectArchive("Prova.TCRDB"));
                manager->BApri()->click();
            });
            selection->managerButton()->click();
        });
        EXPECT_EQ(session->start(), pick);
        EXPECT_EQ(session->sessionStarted(), pick);
        EXPECT_EQ(session->ended(), !pick);
        if (pick) {
            EXPECT_TRUE(dm->archivePath().endsWith("/Prova.TCRDB"));
        }
        // The passes share one dm, so the archive opened by the first is disconnected here and the
        // second starts with none open.
        session.reset();
        dm->Database->disconnect();
    }
}

// Mailed journals wait in the Temp folder: only its owner may look in.
TEST_F(SessionTest, TheTempFolderIsTheOwnersOnly)
{
    const QString temp = dm->tempFolder();
    // First the folder is missing and has to be created, then it exists with mode 0705 (all rights
    // for the owner, read and enter for others) and has to be tightened. Both must end at 0700.
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "made by an older release" : "made now");
        QDir(temp).removeRecursively();
        if (existed) {
            ASSERT_TRUE(QDir().mkpath(temp));
            QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadOther | QFile::ExeOther);
        }
        session = std::make_unique<Session>(*dm);
        // Closing the selection makes start() return false with no archive opened, so the folder's
        // mode must already be right by that point.
        QTimer::singleShot(0, [] {
            if (QWidget *selection = QApplication::activeModalWidget())
                selection->close();
        });
        EXPECT_FALSE(session->start());
        EXPECT_EQ(fileMode(temp), 0700);
    }
}

TEST_F(SessionTest, PercorsoWithOneLineIsReportedAndNothingIsOpened)
{
    writePercorso("/una/sola/riga\n");
    session->ApriArchivio(archive());
    EXPECT_FALSE(dm->Database->isConnected());
    // A malformed percorso.txt gives a notice but does not end the session, unlike the failures of
    // FailureTest, which end it with a nonzero exit code.
    EXPECT_FALSE(session->ended());
    ASSERT_EQ(user->notices.size(), 1);
    EXPECT_TRUE(user->notices[0].contains("percorso.txt"));
}

// One way for an opening to fail. The prepare function runs inside the test body, when the
// fixture's folder and archive already exist, so it may alter them freely.
struct FailureCase
{
    // Also becomes the suffix of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char *name;
    // Prepares the failure; returns the path to open, or empty to skip the case.
    std::function<QString(SessionTest &)> prepare;
    // Compared after QString::fromUtf8, so accented letters must be stored as UTF-8.
    const char *cause; // a part of the cause the message gives
};

// GoogleTest finds this by its name and prints the case's name where it would otherwise dump the
// bytes of the struct.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

// Holds the means to produce broken or blocked archives and undoes them afterwards. FailureCase is
// declared earlier and knows just SessionTest, so the cases cast down to this class; that holds
// because TEST_P builds a FailureTest for each of them.
class FailureTest : public SessionTest, public ::testing::WithParamInterface<FailureCase>
{
public:
    // Ends in a slash, so a file name can be appended directly.
    QString archivesFolder() const { return QFileInfo(archive()).path() + "/"; }
    // Writes a file beside the real archive and returns its full path. The file is flushed and
    // closed when f goes out of scope, before the session opens it.
    QString file(const QString &name, const QByteArray &bytes) const
    {
        QFile f(archivesFolder() + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QByteArray archiveBytes() const
    {
        QFile f(archive());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A read-only file system with a copy of the archive, where this machine allows
    // mounting one; it goes away with the test.
    QString onReadOnlyMount()
    {
        // The file system is first mounted writable, because the copy has to be put in, and then
        // remounted read-only. Without the right to mount, the empty path returned makes the test
        // skip itself.
        const QString at = QDir(folder()).filePath("sola-lettura");
        QDir().mkpath(at);
        if (::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, "size=16m") != 0)
            return {};
        // Noted as soon as the first mount succeeds, so TearDown unmounts it even when the remount
        // is refused.
        m_mounted = at;
        const QString copy = at + "/Archivio 1.TCRDB";
        QFile::copy(archive(), copy);
        if (::mount(nullptr, QFile::encodeName(at).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                    nullptr) != 0)
            return {};
        // Both lines of percorso.txt name the mount, so the configured folders agree with the path
        // that is returned.
        writePercorso((at + "\n" + at + "\n").toUtf8());
        return copy;
    }
    // Another program with the archive attached through its own embedded engine, as
    // a second copy of Taccuro or a backup tool would have it; it lets go at the end.
    QString heldByAnotherProgram()
    {
        m_holder.start(QStringLiteral(ARCHIVE_HOLDER), {archive(), "tallowfin"});
        // Ready means the helper started within 10 seconds and its first line is "ready". The wait
        // of up to 20 seconds also stops when the process exits, so a helper that dies early fails
        // at once with its error output shown.
        const bool ready =
            m_holder.waitForStarted(10000) &&
            QTest::qWaitFor(
                [this] {
                    return m_holder.canReadLine() || m_holder.state() == QProcess::NotRunning;
                },
                20000) &&
            m_holder.readLine().trimmed() == "ready";
        EXPECT_TRUE(ready) << m_holder.readAllStandardError().toStdString();
        return archive();
    }
    // The program lets go of the archive first, then the holder, then the mount. Closing the
    // holder's input is its sign to finish; it is killed if it is still running after 10 seconds.
    // MNT_DETACH takes the mount out of the tree even if something still has a file open on it.
    void TearDown() override
    {
        SessionTest::TearDown();
        if (m_holder.state() != QProcess::NotRunning) {
            m_holder.closeWriteChannel();
            if (!m_holder.waitForFinished(10000))
                m_holder.kill();
        }
        if (!m_mounted.isEmpty())
            ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
    }

private:
    // Empty until a mount succeeds, which is how TearDown knows whether there is anything to
    // unmount.
    QString m_mounted;
    QProcess m_holder;
};

// The first line stays the one users know; beneath it the cause, the archive and the
// engine's own words, and the same goes into the program folder's log.
TEST_P(FailureTest, TheDatabaseErrorSaysWhyAndIsLogged)
{
    const FailureCase &c = GetParam();
    // An empty path means the failure cannot be staged here, for instance a read-only file when
    // running as root, and the test is skipped rather than failed.
    const QString path = c.prepare(*this);
    if (path.isEmpty())
        GTEST_SKIP() << "this machine cannot make the case";
    session->ApriArchivio(path);
    EXPECT_TRUE(session->ended());
    EXPECT_NE(session->exitCode(), 0);
    EXPECT_FALSE(session->sessionStarted());
    ASSERT_EQ(user->notices.size(), 1);
    const QStringList lines = user->notices[0].split('\n');
    EXPECT_EQ(lines[0], "Si è verificato un errore nel Database!");
    EXPECT_TRUE(user->notices[0].contains(QString::fromUtf8(c.cause))) << user->notices[0];
    EXPECT_TRUE(user->notices[0].contains("Archivio: " + dm->archivePath())) << user->notices[0];
    // Takes everything after the marker. If the marker is missing the result is empty, so the
    // length check below fails as it does for a marker with nothing behind it.
    const QString engine = user->notices[0].section("Messaggio del motore del database:\n", 1);
    EXPECT_GT(engine.trimmed().size(), 5) << user->notices[0];

    QFile log(QDir(folder()).filePath("taccuro.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(dm->archivePath())) << logged;
    EXPECT_TRUE(logged.contains(QString::fromUtf8(c.cause))) << logged;
    // Just the first line of the engine's text is looked for in the log, though the notice may
    // carry several.
    EXPECT_TRUE(logged.contains(engine.section('\n', 0, 0))) << logged;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailureTest,
    ::testing::Values(
        FailureCase{"MissingFile",
                    [](SessionTest &t) {
                        return QDir(t.folder()).filePath("Database/Archivi/Manca.TCRDB");
                    },
                    "Il file dell'archivio non esiste."},
        FailureCase{"MissingFolderOfPercorso",
                    [](SessionTest &t) {
                        // The archive itself is intact and its path is returned; the two lines
                        // naming a folder that does not exist are what must stop the opening.
                        t.writePercorso("/non/esiste/archivi\n/non/esiste/archivi\n");
                        return t.archive();
                    },
                    "La cartella \"/non/esiste/archivi\", indicata nella prima riga di "
                    "\"percorso.txt\""},
        FailureCase{"ForeignFile",
                    [](SessionTest &t) {
                        // Plain text of 17 bytes repeated 400 times, 6800 bytes in all: a file
                        // with content and the right extension, but not a database.
                        return static_cast<FailureTest &>(t).file(
                            "Lettera.TCRDB", QByteArray("Gentile cliente,\n").repeated(400));
                    },
                    "Il file non è un archivio di Taccuro"},
        FailureCase{"TruncatedFile",
                    [](SessionTest &t) {
                        auto &f = static_cast<FailureTest &>(t);
                        // The first 40000 bytes of the real archive. Its beginning is genuine, so
                        // the message must speak of a truncated file and not of a foreign one as
                        // in the case above.
                        return f.file("Troncato.TCRDB", f.archiveBytes().left(40000));
                    },
                    "incompleto (troncato)"},
        FailureCase{
            "HeldByAnotherProgram",
            [](SessionTest &t) { return static_cast<FailureTest &>(t).heldByAnotherProgram(); },
            "L'archivio è aperto da un altro programma"},
        FailureCase{"ReadOnlyMount",
                    [](SessionTest &t) { return static_cast<FailureTest &>(t).onReadOnlyMount(); },
                    "in sola lettura"},
        FailureCase{"ReadOnlyFile",
                    [](SessionTest &t) -> QString {
                        if (::geteuid() == 0)
                            return {}; // the administrator writes read-only files
                        // Leaves the owner the right to read, so the file can be found and read
                        // but not written.
                        QFile::setPermissions(t.archive(), QFile::ReadOwner);
                        return t.archive();
                    },
                    "Non si ha il permesso di scrivere nel file dell'archivio."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SessionTest, RefusedPasswordEndsWithoutOpeningViews)
{
    // Replaces the accepting gate that SetUp installed; the gate is consulted when the archive is
    // opened, so changing it here is in time.
    acceptPassword(false);
    session->ApriArchivio(archive());
    EXPECT_TRUE(session->ended());
    EXPECT_FALSE(dm->TPNota->isOpen());
}

TEST_F(SessionTest, ErrorEscapingAHandlerIsShownAndTheProgramGoesOn)
{
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked,
                     [] { throw DbError("lock conflict on no wait transaction"); });
    button.show();
    // The click is delivered as an event, so the exception leaves the handler through Qt's event
    // delivery; button.click() would throw straight into the test. The second click shows that
    // events still reach the handler after the first error.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(user->errors, QStringList{"lock conflict on no wait transaction"});
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(user->errors.size(), 2);
}

// A desktop logging out, kill or Ctrl+C end the program as closing the main window
// does, whatever window is up: what was saved stays, what an editor holds unsaved is
// dropped with no question, and the engine never shuts the connection under the
// program's feet.
class EndSignalTest : public SessionTest, public ::testing::WithParamInterface<int>
{
protected:
    // Should the signal be lost, the windows are closed so the test ends anyway.
    void closeWindowsAfter(int ms)
    {
        // The session is the timer's context object, so the timer dies with it. If the program has
        // ended by then nothing happens; otherwise the test is marked failed and 99 becomes the
        // exit code, which cannot be mistaken for the expected 0.
        QTimer::singleShot(ms, session.get(), [this] {
            if (session->ended())
                return;
            ADD_FAILURE() << "the signal did not end the program";
            session->endProgram(99);
        });
    }
};

// Saves one due date, types over a second in the open editor and raises the signal there. The
// archive must then hold the first and no trace of the second.
TEST_P(EndSignalTest, WhileAnEditorIsOpen)
{
    session->ApriArchivio(archive());
    ASSERT_TRUE(session->sessionStarted());
    DueDate saved = TFScadenze::newDueDate();
    saved.description = "Salvata";
    DueDateStore(*dm).save(saved);

    bool typed = false;
    // The outer timer runs once exec() is looping. It queues the inner one before openScreen,
    // which blocks in the editor; the inner one then finds the editor as the active modal window.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            auto *editor = qobject_cast<TFScadenze *>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            editor->descriptionBox()->setPlainText("Non salvata");
            // Shows that the script got as far as the signal. A failed ASSERT in the lambda would
            // merely leave the lambda.
            typed = true;
            std::raise(GetParam());
        });
        openScreen(Screen::DueDate, session->mainWindow());
    });
    closeWindowsAfter(5000);
    EXPECT_EQ(session->exec(), 0);
    EXPECT_TRUE(typed);
    EXPECT_TRUE(session->ended());
    // The main window may be destroyed or just hidden; either counts as closed.
    EXPECT_TRUE(!session->mainWindow() || !session->mainWindow()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(user->closePrompts.isEmpty()) << "no one is there to answer";
    EXPECT_TRUE(user->notices.isEmpty()) << user->notices.join('\n');
    // Still connected: the program's own end closes the archive.
    EXPECT_EQ(Query::scalar(*dm->TSGenerico, "SELECT COUNT(*) FROM TSCADENZE").toInt(), 1);
    // Disconnected first, so the rows are read back over another connection and show what really
    // reached the file.
    dm->Database->disconnect();
    EXPECT_EQ(rows(archive(), "SELECT DESCRIZIONE FROM TSCADENZE"),
              (QList<QVariantList>{{QString("Salvata")}}));
}

// Here the signal comes before any archive is open: start() must return false by itself, with exit
// code 0 and the database never connected.
TEST_P(EndSignalTest, WhileTheSelectionIsAsked)
{
    QTimer::singleShot(0, [] {
        ASSERT_NE(qobject_cast<TFSelDatabase *>(QApplication::activeModalWidget()), nullptr);
        std::raise(GetParam());
    });
    closeWindowsAfter(5000);
    EXPECT_FALSE(session->start());
    EXPECT_TRUE(session->ended());
    EXPECT_EQ(session->exitCode(), 0);
    EXPECT_FALSE(dm->Database->isConnected());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto &info) {
                             // SIGHUP is what remains after the other two, so a signal added to
                             // the values needs a branch of its own; otherwise it would take the
                             // same name, and test names must be unique.
                             return std::string(info.param == SIGTERM  ? "SIGTERM"
                                                : info.param == SIGINT ? "SIGINT"
                                                                       : "SIGHUP");
                         });
