// The archive manager and its name dialog on real archive files of a temporary
// program folder, driven through their buttons; a second program holds archives open
// with the embedded engine where "in use" matters.

#include "archives/tfdatabase.h"
#include "archives/tfeditdb.h"
#include "crypto/passwordverifier.h"
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/archivefiles.h"
#include "store/archivekeyring.h"
#include "store/programfolder.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/win1252.h"
#include "support/archivefixture.h"
#include "support/filemode.h"
#include "support/filesizelimit.h"
#include "support/typing.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>
#include <ostream>

namespace {

// Password used with the SYSDBA user in both places that keep an archive attached: the holder
// program, which gets it as its second argument, and the connections this program opens itself.
const QString kPassword = QStringLiteral("tallowfin");

// A file that cannot be opened reads as no bytes, so two absent files would compare equal. Where
// that matters the tests also check that the file exists or is listed.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first and replaces earlier content. The ASSERT leaves just this
// helper, which is why it returns void: after a failed open the calling test goes on, already
// marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every entry under a folder, hidden ones too, with its size: what "nothing written"
// is checked against.
QStringList tree(const QString &folder)
{
    // An entry is the relative path, a space and the size, so a five-byte file "b.txt" in folder
    // "a" gives "a/b.txt 5". A change that keeps the size does not show here; tests that care
    // about content compare bytesOf() as well.
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << QDir(folder).relativeFilePath(it.filePath()) + QLatin1Char(' ') +
                       QString::number(it.fileInfo().size());
    }
    // The iterator promises no order, so two walks of an unchanged folder compare equal only once
    // sorted.
    entries.sort();
    return entries;
}

// Acts on the name dialog that `open` brings up, inside its modal loop. A dialog
// that the act leaves open fails the test and is closed, so `open` returns.
void withNameDialog(const std::function<void()> &open, std::function<void(TFEditDB &)> act)
{
    // State shared between withNameDialog(), which owns it, and the timer callbacks, which may
    // still be pending when the function returns. It lives on the heap so that a late callback
    // finds an expired pointer instead of a dead stack frame.
    struct State
    {
        // Set once `open` has returned and the wait is over; a callback that still fires then does
        // nothing.
        bool done = false;
        // Records that a dialog was found, set before the act runs, so an act that fails its own
        // checks is not also reported as a dialog that never opened.
        bool seen = false;
        std::function<void(TFEditDB &)> act;
        // Takes the number of attempts left and schedules one look for the dialog.
        std::function<void(int)> poll;
    };
    auto state = std::make_shared<State>();
    state->act = std::move(act);
    // `poll` is stored inside the state it needs, so capturing the shared pointer there would make
    // the state own itself and never be freed. The weak pointer breaks that cycle.
    std::weak_ptr<State> weak = state;
    state->poll = [weak](int tries) {
        // The first look is queued with no delay and later ones 10 ms apart, so 300 retries cover
        // about three seconds. The callbacks run from whichever event loop is active, which is the
        // dialog's own while it is modal.
        QTimer::singleShot(tries == 300 ? 0 : 10, qApp, [weak, tries] {
            auto s = weak.lock();
            if (!s || s->done)
                return;
            auto *dialog = qobject_cast<TFEditDB *>(QApplication::activeModalWidget());
            // No modal widget, or one of another type, means the name dialog is not up yet. When
            // the tries run out the polling just stops, and the check of `seen` at the end reports
            // it.
            if (!dialog) {
                if (tries > 0)
                    s->poll(tries - 1);
                return;
            }
            s->seen = true;
            // The act may close the dialog, and the code that opened it may then destroy it. The
            // guarded pointer turns null in that case, so the visibility check does not touch a
            // deleted object.
            QPointer<TFEditDB> alive(dialog);
            s->act(*dialog);
            if (alive && alive->isVisible()) {
                ADD_FAILURE() << "the name dialog was left open";
                // Without this the modal loop would never end and `open` would block the whole
                // test run.
                alive->reject();
            }
        });
    };
    // Has to come before open(): a modal dialog blocks that call until it closes, so the search
    // must already be queued.
    state->poll(300);
    open();
    // A button pressed by its Alt letter opens the dialog a moment later.
    if (!state->seen)
        (void)QTest::qWaitFor([&] { return state->seen; }, 3000);
    // If the dialog came up during the wait above, its modal loop ran nested in that wait, so by
    // now the act has finished in this case too.
    state->done = true;
    EXPECT_TRUE(state->seen) << "no name dialog opened";
}

// Types a name and presses "&Ok"; true when the dialog stayed open.
bool enterName(TFEditDB &dialog, const QString &name)
{
    // Clearing first lets a test try several names in one dialog without the texts running
    // together.
    dialog.EArchivio()->clear();
    typeText(dialog.EArchivio(), name);
    // The click is handled before it returns: a refused name leaves the dialog visible, an
    // accepted one hides or destroys it. After a false result the caller should not use the dialog
    // again.
    QPointer<TFEditDB> alive(&dialog);
    dialog.okButton()->click();
    return alive && alive->isVisible();
}

// A second program holding an archive attached through the embedded engine.
class Holder
{
public:
    // Returns once the other program has printed "ready", so the archive is attached when the
    // constructor ends. A failure is recorded but does not throw; tests that depend on the hold
    // check inUse() themselves.
    explicit Holder(const QString &path)
    {
        m_process.start(QStringLiteral(ARCHIVE_HOLDER), {path, kPassword});
        const bool ready =
            m_process.waitForStarted(10000) &&
            QTest::qWaitFor(
                [this] {
                    // Waiting for the exit as well as for a line ends the wait early when the
                    // attach fails: the holder then prints its error and quits without "ready",
                    // and its error text goes into the failure message.
                    return m_process.canReadLine() || m_process.state() == QProcess::NotRunning;
                },
                20000) &&
            m_process.readLine().trimmed() == "ready";
        if (!ready)
            ADD_FAILURE() << "the holder did not attach: "
                          << m_process.readAllStandardError().toStdString();
    }
    ~Holder() { release(); }
    // Lets the archive go and returns after the process has ended, so a caller may check right
    // away that it is free.
    void release()
    {
        // A test may release the holder itself and the destructor calls this again; the second
        // call, or one after a failed start, ends here.
        if (m_process.state() == QProcess::NotRunning)
            return;
        // The holder's read() on its standard input then returns 0, which ends its loop and makes
        // it detach and exit in good order. Killing it is left for a process that has not finished
        // after ten seconds.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

// Gives each test a program folder and at most one manager window. The tests click the real
// buttons and then read `user`, which records messages, confirmations and file questions and takes
// its replies from queues. A reply must therefore be queued before the click that asks for it.
class ArchivesTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        // A fatal failure in the base SetUp() returns from that function alone, so without this
        // check the code below would go on with a half-made fixture.
        if (HasFatalFailure())
            return;
        archives = ProgramFolder::archivesFolder(folder());
    }
    void TearDown() override
    {
        // The window is destroyed before the base class clears up, so it cannot outlive anything
        // it uses from there.
        manager.reset();
        ArchiveFixture::TearDown();
    }

    // Replaces any earlier window, so a reference from a previous call is no longer valid.
    // Settings and path files that the window reads when it is made must be written before this
    // call. It is shown without exec(), which leaves the test in control.
    TFDatabase &open()
    {
        manager = std::make_unique<TFDatabase>();
        manager->show();
        return *manager;
    }
    // Names the folder without creating it. Exporting creates it for the save dialog, while a test
    // that compares folder trees may have to make it first.
    QString backups() const { return QDir(folder()).filePath(QStringLiteral("Backup")); }

    // Ends with a separator: the tests append file names to it directly.
    QString archives;
    std::unique_ptr<TFDatabase> manager;
};

TEST_F(ArchivesTest, WindowsShowTheirCaptionsSizesAndLink)
{
    TFDatabase &m = open();
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Gestione Archivi"));
    EXPECT_EQ(m.size(), QSize(494, 323));
    EXPECT_TRUE(m.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(m.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const QStringList captions = {
        m.BApri()->text(),     m.BNuovo()->text(),    m.BDuplica()->text(), m.BElimina()->text(),
        m.BRinomina()->text(), m.LbButton1()->text(), m.LbButton2()->text()};
    EXPECT_EQ(captions, (QStringList{"&Apri", "&Nuovo", "&Duplica", "&Elimina", "&Rinomina",
                                     "&Esporta", "&Importa"}));
    EXPECT_EQ(m.findChild<QLabel *>(QStringLiteral("Label3"))->text(),
              QStringLiteral("Questo software lo puoi trovare su"));
    dm->settings().setValue(QStringLiteral("Maker/WebSite"), QStringLiteral("https://x.example"));
    TFDatabase other; // the address is read when the window is made
    EXPECT_EQ(other.Label4()->text(), QStringLiteral("https://x.example"));
    // `m` was made before the setting was written, so its click still opens the default address,
    // and the one made afterwards opens the new one. The expected list follows the order of the
    // clicks.
    QTest::mouseClick(m.Label4(), Qt::LeftButton);
    QTest::mouseClick(other.Label4(), Qt::LeftButton);
    EXPECT_EQ(user->urls, (QStringList{"https://www.taccuro.it", "https://x.example"}));

    withNameDialog([&] { m.BNuovo()->click(); },
                   [](TFEditDB &d) {
                       EXPECT_EQ(d.windowTitle(), QStringLiteral("Database"));
                       EXPECT_EQ(d.size(), QSize(338, 99));
                       EXPECT_TRUE(d.windowFlags() & Qt::Tool);
                       EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
                       EXPECT_EQ(d.caption()->text(), QStringLiteral("Nuovo Archivio :"));
                       // The act has to close the dialog itself; withNameDialog() counts one left
                       // open as a failure.
                       d.cancelButton()->click();
                   });
}

TEST_F(ArchivesTest, ListsArchiveFilesOnlyInAnyCaseSortedByName)
{
    for (const char *name : {"b.tcrdb", "a.TCRDB", "Archivio 10.TCRDB", "Archivio 2.TcRdB",
                             "note.txt", ".taccuro-x.part"})
        writeFile(archives + QLatin1String(name), "x");
    // A folder whose name ends like an archive's must not be listed: the extension alone is not
    // enough.
    QDir().mkpath(archives + QStringLiteral("Cartella.TCRDB"));
    TFDatabase &m = open();
    // The order ignores case, so "a" comes before "Archivio" although a capital has the lower
    // character code, and it compares digits as numbers, so 2 comes before 10. "Archivio 1" is the
    // archive the fixture provides; the note, the hidden file and the folder are left out.
    EXPECT_EQ(m.listedArchives(), (QStringList{"a.TCRDB", "Archivio 1.TCRDB", "Archivio 2.TcRdB",
                                               "Archivio 10.TCRDB", "b.tcrdb"}));
}

TEST_F(ArchivesTest, FollowsTheFolderWhenAnotherProgramChangesIt)
{
    TFDatabase &m = open();
    const QString outside = archives + QStringLiteral("Esterno.TCRDB");
    // Copying through a separate process means the window can learn of the file from the file
    // system alone. The wait keeps the event loop running, which the window needs to notice the
    // change.
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {archive(), outside}), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return m.listedArchives().contains(QStringLiteral("Esterno.TCRDB")); }, 5000));
    // Selects a different archive from the one about to be removed, so the refresh that follows
    // has a selection to keep.
    ASSERT_TRUE(m.selectArchive(QStringLiteral("Archivio 1.TCRDB")));
    ASSERT_EQ(QProcess::execute(QStringLiteral("rm"), {outside}), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !m.listedArchives().contains(QStringLiteral("Esterno.TCRDB")); }, 5000));
    EXPECT_EQ(m.selectedArchive(), archive()) << "the selection survives a refresh";
}

TEST_F(ArchivesTest, EveryActionOnTheSelectionAsksForOne)
{
    TFDatabase &m = open();
    const QStringList before = tree(folder());
    // New and Import are not in this list because they work without a selection.
    for (QPushButton *b : {m.BApri(), m.BDuplica(), m.BRinomina(), m.BElimina(), m.LbButton1()}) {
        user->notices.clear();
        b->click();
        EXPECT_EQ(user->notices, QStringList{QStringLiteral("Selezionare un archivio!")})
            << b->text().toStdString();
    }
    EXPECT_TRUE(user->confirmations.isEmpty());
    EXPECT_TRUE(user->fileQuestions.isEmpty());
    // 0 is also QDialog's value for Rejected, so the visibility check is needed beside it to show
    // that the open button did not close the window.
    EXPECT_EQ(m.result(), 0);
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(tree(folder()), before);
}

TEST_F(ArchivesTest, NewChecksTheNameThenCopiesTheTemplate)
{
    // A template readable by all (as a package installs it) gives a private archive.
    QFile::setPermissions(ProgramFolder::templatePath(folder()),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    TFDatabase &m = open();
    withNameDialog([&] { m.BNuovo()->click(); },
                   [&](TFEditDB &d) {
                       // Refused names leave the dialog open, so one dialog serves all three
                       // attempts. "Archivio 1" is typed without the extension and still clashes
                       // with "Archivio 1.TCRDB".
                       EXPECT_TRUE(enterName(d, QStringLiteral("   ")));
                       EXPECT_TRUE(enterName(d, QStringLiteral("Archivio 1")));
                       EXPECT_EQ(user->errors,
                                 (QStringList{"Attenzione! Immettere il nome dell'archivio!",
                                              "Archivio già esistente!"}));
                       user->errors.clear();
                       EXPECT_FALSE(enterName(d, QStringLiteral("Prova")));
                   });
    // The completion message arrives through the same list as the refusals, not through `infos`.
    // An empty `errors` therefore also means that no success was announced.
    EXPECT_EQ(user->errors, QStringList{QStringLiteral("Creazione archivio completata!")});
    const QString made = archives + QStringLiteral("Prova.TCRDB");
    EXPECT_EQ(bytesOf(made), bytesOf(ProgramFolder::templatePath(folder())));
    // The mode is owner read and write, whatever the template allows: the bytes are copied but not
    // the permissions.
    EXPECT_EQ(fileMode(made), 0600);
    EXPECT_TRUE(m.listedArchives().contains(QStringLiteral("Prova.TCRDB")));
    // The fixture's archive and the new one make two. Hidden files are counted too, so a leftover
    // whose name starts with a dot would raise the number.
    EXPECT_EQ(QDir(archives).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no temporary file is left";
}

TEST_F(ArchivesTest, DuplicateMakesTheSameBytesRenameMovesTheFile)
{
    TFDatabase &m = open();
    ASSERT_TRUE(m.selectArchive(QStringLiteral("Archivio 1.TCRDB")));
    withNameDialog([&] { m.BDuplica()->click(); },
                   [&](TFEditDB &d) {
                       EXPECT_EQ(d.caption()->text(),
                                 QStringLiteral("Duplica Archivio - Archivio 1.TCRDB"));
                       EXPECT_FALSE(enterName(d, QStringLiteral("Copia")));
                   });
    EXPECT_EQ(user->errors, QStringList{QStringLiteral("Creazione archivio completata!")});
    const QString copy = archives + QStringLiteral("Copia.TCRDB");
    EXPECT_EQ(bytesOf(copy), bytesOf(archive()));
    user->errors.clear();

    // Read before the rename, since the file is gone from this path afterwards.
    const QByteArray original = bytesOf(copy);
    ASSERT_TRUE(m.selectArchive(QStringLiteral("Copia.TCRDB")));
    withNameDialog([&] { m.BRinomina()->click(); },
                   [&](TFEditDB &d) {
                       EXPECT_EQ(d.caption()->text(),
                                 QStringLiteral("Rinomina Archivio - Copia.TCRDB"));
                       EXPECT_TRUE(enterName(d, QStringLiteral("Archivio 1")));
                       EXPECT_FALSE(enterName(d, QStringLiteral("Nuovo nome")));
                   });
    // The list holds just the refusal from the first attempt: a successful rename, unlike a
    // duplicate, announces nothing.
    EXPECT_EQ(user->errors, QStringList{QStringLiteral("Archivio già esistente!")});
    EXPECT_TRUE(user->notices.isEmpty());
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(bytesOf(archives + QStringLiteral("Nuovo nome.TCRDB")), original);
    EXPECT_EQ(m.listedArchives(), (QStringList{"Archivio 1.TCRDB", "Nuovo nome.TCRDB"}));
}

TEST_F(ArchivesTest, NamesThatLeaveTheFolderAreRefused)
{
    const QString problem = QStringLiteral("Attenzione! Il nome dell'archivio non può contenere "
                                           "\"/\", \"\\\", \":\" o caratteri di controllo, né "
                                           "essere \".\" o \"..\".");
    // Pairs of a name and the message expected for it. The last name has no forbidden character,
    // but its 260 bytes plus the 6 of ".TCRDB" make 266, above the limit of 255, so it gets the
    // other message.
    const struct
    {
        QString name;
        QString message;
    } cases[] = {
        {QStringLiteral("../Fuori"), problem},
        {QStringLiteral("../../Fuori"), problem},
        {QStringLiteral("ora 10:30"), problem}, // the engine would look for server "ora 10"
        {QStringLiteral(":"), problem},
        {QStringLiteral("a/b"), problem},
        {QStringLiteral("a\\b"), problem},
        {QStringLiteral("."), problem},
        {QStringLiteral(".."), problem},
        {QStringLiteral("riga\nnuova"), problem},
        {QStringLiteral("tab\tqui"), problem},
        {QString(260, QLatin1Char('x')), QStringLiteral("Attenzione! Il nome dell'archivio è "
                                                        "troppo lungo.")},
    };
    TFDatabase &m = open();
    // Duplicate and rename need a selection. It is made once, because a refused name changes
    // nothing and the selection lasts through all three buttons.
    ASSERT_TRUE(m.selectArchive(QStringLiteral("Archivio 1.TCRDB")));
    const QStringList before = tree(folder());
    for (QPushButton *button : {m.BNuovo(), m.BDuplica(), m.BRinomina()}) {
        withNameDialog([&] { button->click(); },
                       [&](TFEditDB &d) {
                           // All cases go through one dialog, which works because each of them
                           // must leave it open. Clearing the errors first ties every message to
                           // its own name.
                           for (const auto &c : cases) {
                               user->errors.clear();
                               // Set, not typed: a line edit takes no control keys.
                               d.EArchivio()->setText(c.name);
                               d.okButton()->click();
                               EXPECT_TRUE(d.isVisible()) << c.name.toStdString();
                               EXPECT_EQ(user->errors, QStringList{c.message})
                                   << c.name.toStdString();
                           }
                           d.cancelButton()->click();
                       });
    }
    EXPECT_EQ(tree(folder()), before);
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath(QStringLiteral("Fuori.TCRDB"))));
}

// A name and ".TCRDB" must fit the file system's 255 bytes: 249 bytes of name at
// most, counted in bytes, so an "è" (two of them) counts twice.
TEST_F(ArchivesTest, TheNameLengthLimitCountsBytes)
{
    const QString tooLong = QStringLiteral("Attenzione! Il nome dell'archivio è troppo lungo.");
    const QString e = QString::fromUtf8("è");
    const struct
    {
        QString name;
        bool accepted;
    } cases[] = {
        {QString(249, QLatin1Char('x')), true},
        {QString(250, QLatin1Char('x')), false},
        {QString(247, QLatin1Char('x')) + e, true},  // 249 bytes
        {QString(248, QLatin1Char('x')) + e, false}, // 250 bytes in 249 characters
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.name.size()) + " characters");
        // nameProblem() returns an empty string for an acceptable name and the text to show for
        // any other.
        EXPECT_EQ(ArchiveFiles::nameProblem(c.name), c.accepted ? QString() : tooLong);
    }
    // The longest accepted name becomes a file.
    TFDatabase &m = open();
    // 247 letters, 2 bytes for the "è" and 6 for the extension make exactly 255, so this shows
    // that the limit holds on a real file system and not just in the check.
    withNameDialog(
        [&] { m.BNuovo()->click(); },
        [&](TFEditDB &d) { EXPECT_FALSE(enterName(d, QString(247, QLatin1Char('x')) + e)); });
    EXPECT_TRUE(QFile::exists(archives + QString(247, QLatin1Char('x')) + e + ".TCRDB"));
}

TEST_F(ArchivesTest, DeleteAsksWithTheQuotedName)
{
    TFDatabase &m = open();
    ASSERT_TRUE(m.selectArchive(QStringLiteral("Archivio 1.TCRDB")));
    // Each click uses up one queued answer. The first says no and the file must stay; the second
    // says yes and it must go.
    user->confirmAnswers.enqueue(false);
    m.BElimina()->click();
    EXPECT_EQ(user->confirmations, QStringList{QStringLiteral("Eliminare \"Archivio 1.TCRDB\" ?")});
    EXPECT_TRUE(QFile::exists(archive()));
    user->confirmAnswers.enqueue(true);
    m.BElimina()->click();
    EXPECT_FALSE(QFile::exists(archive()));
    // The fixture's archive was the only one, so the list is empty without waiting for a folder
    // notification.
    EXPECT_TRUE(m.listedArchives().isEmpty());
    EXPECT_TRUE(user->notices.isEmpty());
}

TEST_F(ArchivesTest, ExportProposesTheDatedNameAndNeverOverwrites)
{
    TFDatabase &m = open();
    // Fixes the time that goes into the proposed name, so the date part can be compared with a
    // constant.
    m.setClock([] { return QDateTime(QDate(2010, 3, 5), QTime(9, 7, 4)); });
    ASSERT_TRUE(m.selectArchive(QStringLiteral("Archivio 1.TCRDB")));
    // The answer has no extension, and the export adds it: "Copia" becomes "Copia.TCRDB".
    user->fileAnswers.enqueue(QDir(backups()).filePath(QStringLiteral("Copia")));
    m.LbButton1()->click();
    ASSERT_EQ(user->fileQuestions,
              QStringList{QStringLiteral("Selezionare la cartella dove salvare il backup")});
    // value(0) gives an empty string when no path was proposed, so the checks below fail with a
    // message instead of reading past the end.
    const QFileInfo proposed(user->fileDirs.value(0));
    EXPECT_EQ(proposed.absolutePath(), backups());
    // Only the two ends and the absence of colons are checked, because the time between them is
    // written as the system locale writes it.
    EXPECT_TRUE(proposed.fileName().startsWith(QStringLiteral("5-3-2010 ")))
        << proposed.fileName().toStdString();
    EXPECT_TRUE(proposed.fileName().endsWith(QStringLiteral(" Archivio 1")))
        << proposed.fileName().toStdString();
    EXPECT_FALSE(proposed.fileName().contains(QLatin1Char(':')))
        << proposed.fileName().toStdString();
    EXPECT_EQ(user->infos, QStringList{QStringLiteral("Esportazione eseguita correttamente!")});
    const QString backup = QDir(backups()).filePath(QStringLiteral("Copia.TCRDB"));
    EXPECT_EQ(bytesOf(backup), bytesOf(archive()));

    // A name the dialog already gave the extension keeps one; an existing backup stays.
    writeFile(QDir(backups()).filePath(QStringLiteral("Vecchio.TCRDB")), "vecchio");
    // Both answers lead to the same existing file, one with its extension and one after it is
    // added, so both must be refused.
    for (const QString &answer : {QStringLiteral("Vecchio.TCRDB"), QStringLiteral("Vecchio")}) {
        user->notices.clear();
        user->fileAnswers.enqueue(QDir(backups()).filePath(answer));
        m.LbButton1()->click();
        EXPECT_EQ(user->notices,
                  QStringList{QStringLiteral("Non è stato possibile esportare l'archivio!")});
    }
    EXPECT_EQ(bytesOf(QDir(backups()).filePath(QStringLiteral("Vecchio.TCRDB"))), "vecchio");
    // The exact listing also rules out a doubled "Vecchio.TCRDB.TCRDB" and hidden remains of the
    // refused copies.
    EXPECT_EQ(QDir(backups()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"Copia.TCRDB", "Vecchio.TCRDB"}));

    // Cancelling the dialog does nothing.
    user->notices.clear();
    // No answer is queued this time, which `user` treats as a cancelled dialog.
    m.LbButton1()->click();
    EXPECT_TRUE(user->notices.isEmpty());
}

TEST_F(ArchivesTest, ExportNameFollowsTheDateWithoutLeadingZeros)
{
    const QDateTime when(QDate(2010, 3, 5), QTime(23, 59, 1));
    // The name is day-month-year without padding, the long time, then the archive's name without
    // its extension. Slashes in the time become "-" and colons become ".", so a locale that writes
    // 23:59:01 gives 23.59.01.
    const QString name = ArchiveFiles::exportName(when, QStringLiteral("Archivio 1.TCRDB"));
    EXPECT_TRUE(name.startsWith(QStringLiteral("5-3-2010 ") +
                                QLocale::system()
                                    .toString(when.time(), QLocale::LongFormat)
                                    .replace(QLatin1Char('/'), QLatin1Char('-'))
                                    .replace(QLatin1Char(':'), QLatin1Char('.'))));
    // The long format's colons would make the engine look for a server.
    EXPECT_TRUE(name.contains(QStringLiteral("23.59.01"))) << name.toStdString();
    // A proposed name must also pass the check for archive names, because restoring the backup
    // later brings it into the archives folder under that name.
    EXPECT_TRUE(ArchiveFiles::nameProblem(name).isEmpty()) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(" Archivio 1")));
    // Only the first, exact-case extension goes.
    EXPECT_TRUE(ArchiveFiles::exportName(when, QStringLiteral("a.TCRDB.TCRDB"))
                    .endsWith(QStringLiteral(" a.TCRDB")));
    // The lower-case extension stays, although the manager's list accepts it as an archive.
    EXPECT_TRUE(ArchiveFiles::exportName(when, QStringLiteral("b.tcrdb"))
                    .endsWith(QStringLiteral(" b.tcrdb")));
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
}

TEST_F(ArchivesTest, RestoreCopiesOnlyNewFirebirdArchivesIntoTheArchivesFolder)
{
    TFDatabase &m = open();
    const QString elsewhere = QDir(folder()).filePath(QStringLiteral("Chiavetta"));
    const QString backup = elsewhere + QStringLiteral("/Ripristinato.TCRDB");
    writeFile(backup, bytesOf(archive()));
    user->fileAnswers.enqueue(backup);
    m.LbButton2()->click();
    EXPECT_EQ(user->fileQuestions,
              QStringList{QStringLiteral("Selezionare la cartella dove caricare il backup")});
    EXPECT_EQ(user->infos, QStringList{QStringLiteral("Ripristino eseguito correttamente!")});
    EXPECT_EQ(bytesOf(archives + QStringLiteral("Ripristinato.TCRDB")), bytesOf(archive()));
    EXPECT_TRUE(m.listedArchives().contains(QStringLiteral("Ripristinato.TCRDB")));

    // The same name again, and a name the archives folder holds: refused.
    writeFile(elsewhere + QStringLiteral("/Archivio 1.TCRDB"), bytesOf(cachedTemplate()));
    // Kept because tree() compares sizes: an overwrite with content of the same length would show
    // up in the bytes alone.
    const QByteArray first = bytesOf(archive());
    const QStringList before = tree(folder());
    for (const QString &name :
         {QStringLiteral("Ripristinato.TCRDB"), QStringLiteral("Archivio 1.TCRDB")}) {
        user->errors.clear();
        user->notices.clear();
        user->fileAnswers.enqueue(elsewhere + QLatin1Char('/') + name);
        m.LbButton2()->click();
        // A name already taken is reported in `errors`; the forbidden name further down is
        // reported in `notices`.
        EXPECT_EQ(user->errors, QStringList{QStringLiteral("Archivio già esistente!")});
        EXPECT_TRUE(user->notices.isEmpty());
    }
    EXPECT_EQ(bytesOf(archive()), first);
    EXPECT_EQ(tree(folder()), before);

    // A backup named with the time's colons, as earlier exports named them, would be
    // restored under a name the engine cannot open.
    const QString colons = QStringLiteral("21-12-2026 03:36:29 UTC Archivio 1.TCRDB");
    writeFile(elsewhere + QLatin1Char('/') + colons, bytesOf(archive()));
    user->notices.clear();
    user->fileAnswers.enqueue(elsewhere + QLatin1Char('/') + colons);
    m.LbButton2()->click();
    // The message is the same for any forbidden character, so checking a lone colon yields the
    // expected text.
    EXPECT_EQ(user->notices, QStringList{ArchiveFiles::nameProblem(QStringLiteral(":"))});
    EXPECT_FALSE(QFile::exists(archives + colons));
}

TEST_F(ArchivesTest, RestoreRefusesWhatIsNotAnArchive)
{
    TFDatabase &m = open();
    const QString elsewhere = QDir(folder()).filePath(QStringLiteral("Chiavetta/"));
    QByteArray wrongVersion = bytesOf(archive());
    wrongVersion[18] = 11; // an older on-disk structure this engine cannot open
    QByteArray cut = bytesOf(archive());
    // Leaves the last page incomplete, unlike the next cases, whose lengths are whole pages.
    cut.chop(100);
    // Cut at a page boundary: whole pages, a good header, half the archive missing.
    const QByteArray whole = bytesOf(archive());
    // The header stores the page size in bytes 16 and 17, low byte first: 0x00 and 0x20 give
    // 0x2000, or 8192. The casts stop a byte above 127 from turning negative where char is signed.
    const int pageSize = quint8(whole[16]) | (quint8(whole[17]) << 8);
    // Evaluated from left to right in whole numbers, so the length is always a multiple of the
    // page size: 101 pages give 50 pages, not 50 and a half.
    const QByteArray half = whole.left(whole.size() / pageSize / 2 * pageSize);
    const QByteArray headerAlone = whole.left(pageSize);
    const struct
    {
        // One name is not plain ASCII. The file written, the answer given and the message expected
        // each convert it in the same way, so they still agree.
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"Testo.TCRDB", "Questo non è un archivio, è un testo qualunque."},
        {"Vuoto.TCRDB", ""},
        {"Versione.TCRDB", wrongVersion},
        {"Troncato.TCRDB", cut},
        {"Metà.TCRDB", half},
        {"Intestazione.TCRDB", headerAlone},
    };
    for (const auto &c : cases)
        writeFile(elsewhere + QLatin1String(c.name), c.bytes);
    // Taken after the sources are written, so any further difference comes from a restore.
    const QStringList before = tree(folder());
    for (const auto &c : cases) {
        user->notices.clear();
        user->fileAnswers.enqueue(elsewhere + QLatin1String(c.name));
        m.LbButton2()->click();
        EXPECT_EQ(user->notices,
                  QStringList{QStringLiteral("Il file \"%1\" non è un archivio di Taccuro: non è "
                                             "stato ripristinato.")
                                  .arg(QLatin1String(c.name))})
            << c.name;
    }
    EXPECT_EQ(tree(folder()), before);
    // The intact archive and the template pass the same check, which shows that the refusals above
    // come from the damage and not from a check that turns everything down.
    EXPECT_TRUE(ArchiveFiles::isFirebirdArchive(archive()));
    EXPECT_TRUE(ArchiveFiles::isFirebirdArchive(ProgramFolder::templatePath(folder())));
}

TEST_F(ArchivesTest, PercorsoLineTwoIsTheManagersFolderRestoreStaysInTheDefaultOne)
{
    const QString other = QDir(folder()).filePath(QStringLiteral("Altrove"));
    writeFile(other + QStringLiteral("/Lontano.TCRDB"), bytesOf(archive()));
    writeFile(QDir(folder()).filePath(QStringLiteral("percorso.txt")),
              (QStringLiteral("/server/archivi\n") + other + QStringLiteral("/\n")).toUtf8());
    // The path file has to exist by now, since the window takes its folder from it. The second
    // line ends with a slash, and folder() gives the path without it.
    TFDatabase &m = open();
    EXPECT_EQ(m.folder(), other);
    EXPECT_EQ(m.listedArchives(), QStringList{QStringLiteral("Lontano.TCRDB")});
    withNameDialog([&] { m.BNuovo()->click(); },
                   [&](TFEditDB &d) { EXPECT_FALSE(enterName(d, QStringLiteral("Prova"))); });
    EXPECT_TRUE(QFile::exists(other + QStringLiteral("/Prova.TCRDB")));
    EXPECT_FALSE(QFile::exists(archives + QStringLiteral("Prova.TCRDB")));

    // This backup lies outside both archive folders, so wherever it turns up afterwards, the
    // restore put it there.
    const QString backup = QDir(folder()).filePath(QStringLiteral("Ripristinato.TCRDB"));
    writeFile(backup, bytesOf(archive()));
    user->fileAnswers.enqueue(backup);
    m.LbButton2()->click();
    EXPECT_TRUE(QFile::exists(archives + QStringLiteral("Ripristinato.TCRDB")));
    EXPECT_FALSE(QFile::exists(other + QStringLiteral("/Ripristinato.TCRDB")));
}

TEST_F(ArchivesTest, UnreadablePercorsoIsReportedAndNothingIsManaged)
{
    writeFile(QDir(folder()).filePath(QStringLiteral("percorso.txt")), "/una/riga/sola\n");
    TFDatabase &m = open();
    const QString error = user->notices.value(0);
    EXPECT_TRUE(error.contains(QStringLiteral("percorso.txt"))) << error.toStdString();
    EXPECT_TRUE(m.listedArchives().isEmpty());
    user->notices.clear();
    const QStringList before = tree(folder());
    m.BNuovo()->click(); // no dialog: there is no folder to make it in
    // The button is clicked directly because withNameDialog() would report a failure when no
    // dialog appears. The message is the same as at opening.
    EXPECT_EQ(user->notices, QStringList{error});
    EXPECT_EQ(tree(folder()), before);
}

// The same refusals whether the archive is held by another running program or by
// this one's own connection.
class InUseTest : public ArchivesTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(InUseTest, AnArchiveInUseIsNeitherCopiedMovedNorDeleted)
{
    const bool otherProgram = GetParam();
    const QString elsewhere = QDir(folder()).filePath(QStringLiteral("Chiavetta"));
    // A second archive outside the archives folder: restoring needs a source that is in use, while
    // the other actions need the listed archive to be.
    const QString held = elsewhere + QStringLiteral("/Tenuto.TCRDB");
    writeFile(held, bytesOf(archive()));
    // Both arrays are declared outside the branch so that the hold lasts until it is released
    // further down. The kind not chosen stays idle, with null pointers or unconnected objects.
    std::unique_ptr<Holder> holders[2];
    ArchiveConnection own[2];
    if (otherProgram) {
        holders[0] = std::make_unique<Holder>(archive());
        holders[1] = std::make_unique<Holder>(held);
    } else {
        own[0].connect(archive(), QStringLiteral("SYSDBA"), kPassword);
        own[1].connect(held, QStringLiteral("SYSDBA"), kPassword);
    }
    // A precondition for the rest: if the archive were not really held, the delete step below
    // would remove it. The template, which nobody holds, shows that inUse() does not say yes to
    // every file.
    ASSERT_TRUE(ArchiveFiles::inUse(archive()));
    EXPECT_FALSE(ArchiveFiles::inUse(ProgramFolder::templatePath(folder())));

    TFDatabase &m = open();
    ASSERT_TRUE(m.selectArchive(QStringLiteral("Archivio 1.TCRDB")));
    const QString inUse = ArchiveFiles::inUseMessage(archive());
    EXPECT_TRUE(inUse.contains(QStringLiteral("\"Archivio 1.TCRDB\"")));
    const QStringList before = tree(folder());
    const std::function<void()> steps[] = {
        [&] {
            // The name itself is acceptable, so the dialog closes; the refusal follows as a notice
            // from the manager.
            withNameDialog([&] { m.BDuplica()->click(); },
                           [&](TFEditDB &d) { EXPECT_FALSE(enterName(d, "Copia")); });
        },
        [&] {
            withNameDialog([&] { m.BRinomina()->click(); },
                           [&](TFEditDB &d) { EXPECT_FALSE(enterName(d, "Altro")); });
        },
        [&] {
            // The deletion is confirmed, so the archive's survival is due to the check for use and
            // not to the user's answer.
            user->confirmAnswers.enqueue(true);
            m.BElimina()->click();
        },
        [&] {
            user->fileAnswers.enqueue(QDir(backups()).filePath(QStringLiteral("Copia")));
            m.LbButton1()->click();
        },
    };
    for (const auto &step : steps) {
        user->notices.clear();
        step();
        // Exactly one notice per step: a second message would fail the comparison as well.
        EXPECT_EQ(user->notices, QStringList{inUse});
    }
    user->notices.clear();
    user->fileAnswers.enqueue(held);
    m.LbButton2()->click();
    // Here the source is what is held, so the message names that file and not an archive of the
    // list.
    EXPECT_EQ(user->notices, QStringList{ArchiveFiles::inUseMessage(held)});
    EXPECT_TRUE(user->errors.isEmpty()) << user->errors.join(QLatin1Char('|')).toStdString();
    // Backup/ is made for the save dialog; nothing else is written.
    QStringList after = tree(folder());
    // This is the entry tree() makes for the Backup folder where the file system gives a folder's
    // size as 4096; elsewhere the number would have to follow.
    after.removeAll(QStringLiteral("Backup 4096"));
    EXPECT_EQ(after, before);

    // Once the archive is let go, the same work goes through.
    if (otherProgram) {
        // release() returns after the process has ended, so the check below does not race with its
        // exit.
        holders[0]->release();
        holders[1]->release();
    } else {
        own[0].disconnect();
        own[1].disconnect();
    }
    EXPECT_FALSE(ArchiveFiles::inUse(archive()));
    user->notices.clear();
    // The restore and the delete are both repeated, covering the release of each of the two
    // archives.
    user->fileAnswers.enqueue(held);
    m.LbButton2()->click();
    user->confirmAnswers.enqueue(true);
    m.BElimina()->click();
    EXPECT_EQ(user->infos, QStringList{QStringLiteral("Ripristino eseguito correttamente!")});
    EXPECT_FALSE(QFile::exists(archive()));
    EXPECT_TRUE(QFile::exists(archives + QStringLiteral("Tenuto.TCRDB")));
}

INSTANTIATE_TEST_SUITE_P(Holders, InUseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             // Gives the two runs readable names in place of 0 and 1. The test
                             // framework wants them unique and made of letters and digits.
                             return info.param ? "OtherProgram" : "ThisProgram";
                         });

TEST_F(ArchivesTest, ACopyThatFailsHalfWayLeavesNothingBehind)
{
    TFDatabase &m = open();
    ASSERT_TRUE(m.selectArchive(QStringLiteral("Archivio 1.TCRDB")));
    // Made in advance, since the export would create it and the comparison of the trees would then
    // differ.
    QDir().mkpath(backups());
    const QStringList before = tree(folder());
    {
        // Writes past 64 KiB fail while this object lives. The inner block ends the limit before
        // the results are checked, and both copies are attempted inside it.
        const FileSizeLimit limit(64 * 1024); // the archive is far larger
        withNameDialog([&] { m.BDuplica()->click(); },
                       [&](TFEditDB &d) { EXPECT_FALSE(enterName(d, "Mezza")); });
        user->fileAnswers.enqueue(QDir(backups()).filePath(QStringLiteral("Mezza")));
        m.LbButton1()->click();
    }
    EXPECT_TRUE(user->errors.isEmpty()) << "a failed copy is no success";
    // The failed duplicate adds no notice of its own, so the one from the export stands alone.
    EXPECT_EQ(user->notices,
              QStringList{QStringLiteral("Non è stato possibile esportare l'archivio!")});
    EXPECT_EQ(tree(folder()), before);
    EXPECT_FALSE(m.listedArchives().contains(QStringLiteral("Mezza.TCRDB")));
}

TEST_F(ArchivesTest, FailedCopiesAndMovesWriteNothing)
{
    // A source that cannot be read (a folder reads as an error), a target folder that
    // does not exist, and targets that exist.
    const QString source = QDir(folder()).filePath(QStringLiteral("Cartella"));
    QDir().mkpath(source);
    const QStringList before = tree(folder());
    EXPECT_EQ(ArchiveFiles::copy(source, archives + QStringLiteral("Rotto.TCRDB")),
              ArchiveFiles::Outcome::Failed);
    EXPECT_EQ(ArchiveFiles::copy(archive(), folder() + QStringLiteral("/manca/x.TCRDB")),
              ArchiveFiles::Outcome::Failed);
    // A target that exists is told apart from a failure, even when it is the source itself, and it
    // is never replaced.
    EXPECT_EQ(ArchiveFiles::copy(archive(), archive()), ArchiveFiles::Outcome::Exists);
    EXPECT_EQ(ArchiveFiles::rename(archive(), ProgramFolder::templatePath(folder())),
              ArchiveFiles::Outcome::Exists);
    EXPECT_EQ(tree(folder()), before);
}

TEST_F(ArchivesTest, ApriHandsTheNewArchiveToTheSessionWithTheInitialPassword)
{
    TFDatabase &m = open();
    m.activateWindow(); // short-cuts reach the active window only
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.isActiveWindow(); }, 2000));
    // The shortcut presses the button with a short delay, so this call returns before the dialog
    // is up; withNameDialog() then waits for it.
    withNameDialog([&] { QTest::keyClick(&m, Qt::Key_N, Qt::AltModifier); },
                   [&](TFEditDB &d) {
                       typeText(d.EArchivio(), QStringLiteral("Prova"));
                       QPointer<TFEditDB> alive(&d);
                       QTest::keyClick(d.EArchivio(), Qt::Key_Return); // "&Ok" is the default
                       EXPECT_FALSE(alive && alive->isVisible());
                   });
    ASSERT_TRUE(m.listedArchives().contains(QStringLiteral("Prova.TCRDB")));
    QListWidgetItem *item =
        m.ShellList()->findItems(QStringLiteral("Prova.TCRDB"), Qt::MatchExactly).value(0);
    ASSERT_NE(item, nullptr);
    const QRect where = m.ShellList()->visualItemRect(item);
    // Mouse events go to the viewport, the child widget that draws the items, and visualItemRect()
    // gives its position in that widget's coordinates.
    QTest::mouseClick(m.ShellList()->viewport(), Qt::LeftButton, {}, where.center());
    QTest::mouseDClick(m.ShellList()->viewport(), Qt::LeftButton, {}, where.center());
    const QString chosen = archives + QStringLiteral("Prova.TCRDB");
    // Double-clicking does what the open button does: it accepts the dialog with this archive. The
    // window is merely hidden, so its choice can still be read.
    EXPECT_EQ(m.chosenArchive(), chosen);
    EXPECT_EQ(m.result(), int(QDialog::Accepted));
    EXPECT_FALSE(m.isVisible());

    // The new archive opens as a session would open it: the upgrade gives it the
    // verifier of the initial password.
    ASSERT_NO_THROW(openAllViews(*dm, m.chosenArchive()))
        << user->notices.join(QLatin1Char('|')).toStdString();
    const QString stored =
        Query::scalar(*dm->TSGenerico, QStringLiteral("SELECT PSW FROM TIMPOSTAZIONI WHERE ID = 1"))
            .toString();
    EXPECT_EQ(dm->archivePath(), chosen);
    // The verifier is computed over bytes, so the password must be encoded in the same way as when
    // it was stored. In Windows-1252 an "è" is the single byte 0xE8, in UTF-8 it is two, and the
    // results would differ.
    const QByteArray initial = Win1252::encode(dm->settings().initialPassword());
    EXPECT_EQ(stored.toStdString(),
              passwordVerifier(std::string_view(initial.constData(), size_t(initial.size()))));
}

TEST_F(ArchivesTest, ClosingChoosesNothing)
{
    TFDatabase &m = open();
    ASSERT_TRUE(m.selectArchive(QStringLiteral("Archivio 1.TCRDB")));
    m.close();
    // A selection alone is not a choice: closing rejects the dialog and leaves the chosen path
    // empty.
    EXPECT_TRUE(m.chosenArchive().isEmpty());
    EXPECT_EQ(m.result(), int(QDialog::Rejected));
}

} // namespace

// An encrypted archive is marked in the list and copied as it is: a duplicate and a
// backup stay encrypted and open with the same password only.
TEST_F(ArchivesTest, EncryptedArchivesAreMarkedAndTheirCopiesStayEncrypted)
{
    const QString password = QStringLiteral("Lucchetto-9");
    // Copied before the encryption starts, so the list holds a plain archive to compare the mark
    // with.
    ASSERT_TRUE(QFile::copy(archive(), archives + QStringLiteral("Chiaro.TCRDB")));
    dm->connectArchive(archive(), password);
    ArchiveEncryption encryption(*dm->Database);
    encryption.startEncrypting(password.toLatin1());
    // Starting the encryption does not finish it; the archive must be fully encrypted before it is
    // detached and copied.
    encryption.waitUntilDone();
    // While this connection is open the archive counts as in use, and both the duplicate and the
    // export would be refused.
    dm->Database->disconnect();

    TFDatabase &m = open();
    EXPECT_TRUE(m.listsAsEncrypted(QStringLiteral("Archivio 1.TCRDB")));
    EXPECT_FALSE(m.listsAsEncrypted(QStringLiteral("Chiaro.TCRDB")));
    // The mark is beside the name, never in it.
    EXPECT_EQ(m.listedArchives(), (QStringList{"Archivio 1.TCRDB", "Chiaro.TCRDB"}));

    ASSERT_TRUE(m.selectArchive(QStringLiteral("Archivio 1.TCRDB")));
    withNameDialog([&] { m.BDuplica()->click(); },
                   [&](TFEditDB &d) { EXPECT_FALSE(enterName(d, QStringLiteral("Copia"))); });
    user->fileAnswers.enqueue(QDir(backups()).filePath(QStringLiteral("Salvataggio")));
    m.LbButton1()->click();
    // Reads the folder again at once instead of waiting for the notification of the change.
    m.refresh();
    EXPECT_TRUE(m.listsAsEncrypted(QStringLiteral("Copia.TCRDB")));
    const QByteArray original = bytesOf(archive());
    for (const QString &copy : {archives + QStringLiteral("Copia.TCRDB"),
                                QDir(backups()).filePath(QStringLiteral("Salvataggio.TCRDB"))}) {
        SCOPED_TRACE(copy.toStdString());
        EXPECT_EQ(bytesOf(copy), original);
        // Without the password the copy must be refused with the key error in particular; the next
        // line opens the same file with it.
        EXPECT_THROW(dm->connectArchive(copy), ArchiveKeyError);
        ASSERT_NO_THROW(dm->connectArchive(copy, password));
        // Equal row counts show that the copy's data can be read, not just that the connection was
        // accepted.
        EXPECT_EQ(firstRow(copy, QStringLiteral("SELECT COUNT(*) FROM TDESCRIZIONI")),
                  firstRow(archive(), QStringLiteral("SELECT COUNT(*) FROM TDESCRIZIONI")));
        dm->Database->disconnect();
    }
}
