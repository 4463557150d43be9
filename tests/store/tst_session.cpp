/*
 * Runs the program's start-up, archive opening and message services against real archive files and
 * reads the outcome back. Most cases script the user's side first, through the askPassword hook or
 * queued answers, then make a call on dm. They check what was recorded in user, the state of dm,
 * or the archive itself through SQL helpers that take its path. Hooks and percorso.txt have to be
 * in place before the opening call, which consults them while it runs. The last case needs no
 * session and works on a bare temporary folder.
 */
#include "crypto/passwordverifier.h"
#include "store/archiveconnection.h"
#include "store/dberror.h"
#include "store/programfolder.h"
#include "store/query.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/tfseldatabase.h"
#include "store/transaction.h"
#include "support/archivefixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Start-up and archive session on real archive files.
class SessionTest : public ArchiveFixture
{
protected:
    // Comparing this with the stored PSW works only while passwordVerifier gives the same text for
    // the same input.
    static QString initialVerifier() { return QString::fromStdString(passwordVerifier("9172")); }
    void writePercorso(const QByteArray &text)
    {
        QFile f(QDir(folder()).filePath("percorso.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The text reaches the disk when f is destroyed on return, so callers can open the archive
        // straight afterwards.
        f.write(text);
    }
};

TEST_F(SessionTest, FirstOpeningAddsTheMissingTablesAndLaterOnesChangeNothing)
{
    // An archive of an old release: no TDEF, TIMPOSTAZIONI, TOPERAZIONI, IMPORTO.
    const QString old = QDir(folder()).filePath("Vecchio.TCRDB");
    ArchiveConnection::create(old, "SYSDBA", "tallowfin");
    exec(old, "CREATE TABLE TSCADENZE (ID INTEGER, DESCRIZIONE VARCHAR(255), "
              "CONTROPARTE VARCHAR(255), DATA DATE, COMPLETATO SMALLINT)");
    dm->Database->connect(old, "SYSDBA", "tallowfin");
    dm->upgradeSchema();
    dm->Database->disconnect();

    EXPECT_EQ(rows(old, "SELECT ID, PSW FROM TIMPOSTAZIONI"),
              (QList<QVariantList>{{1, initialVerifier()}}));
    EXPECT_EQ(rows(old, "SELECT COUNT(*) FROM TDEF")[0][0].toInt(), 0);
    EXPECT_EQ(rows(old, "SELECT COUNT(*) FROM TOPERAZIONI")[0][0].toInt(), 0);
    // The insert leaves IMPORTO out, and the SELECT after it would fail if the upgrade had not
    // added the column.
    exec(old, "INSERT INTO TSCADENZE (ID, DESCRIZIONE) VALUES (1, 'x')");
    EXPECT_EQ(rows(old, "SELECT IMPORTO FROM TSCADENZE")[0][0].toDouble(), 0.0);

    // A changed password survives every later opening.
    exec(old, "UPDATE TIMPOSTAZIONI SET PSW = 'cambiata' WHERE ID = 1");
    // With the opening above, the upgrade runs three times on this file. A second settings row or
    // a reset PSW would both break the comparison below.
    for (int i = 0; i < 2; ++i) {
        dm->Database->connect(old, "SYSDBA", "tallowfin");
        dm->upgradeSchema();
        dm->Database->disconnect();
    }
    EXPECT_EQ(rows(old, "SELECT ID, PSW FROM TIMPOSTAZIONI"),
              (QList<QVariantList>{{1, QString("cambiata")}}));
}

TEST_F(SessionTest, ApriOpensArchivio1AndStartsTheSessionWithEveryView)
{
    dm->hooks().askPassword = [](TDM &) { return true; };
    // Queued before start() because the dialog is modal: the timer fires once the dialog's event
    // loop runs, and the click lets start() return.
    QTimer::singleShot(0, [this] {
        auto *dlg = qobject_cast<TFSelDatabase *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Seleziona Archivio Database");
        EXPECT_EQ(dlg->archives()->currentText(), "Archivio 1");
        dlg->openButton()->click();
    });
    EXPECT_TRUE(dm->start());
    EXPECT_EQ(dm->archivePath(), archive());
    for (TableView *v : {dm->TPNota, dm->TRubrica, dm->TCliente, dm->TBanche, dm->TDescrizioni,
                         dm->TScadenze, dm->TPred, dm->TOperazioni})
        EXPECT_TRUE(v->isOpen());
    EXPECT_GT(dm->TDescrizioni->rowCount(), 0);
}

TEST_F(SessionTest, PercorsoLine1DecidesTheFolder)
{
    QTemporaryDir other;
    const QString moved = other.filePath("Archivio 1.TCRDB");
    ASSERT_TRUE(QFile::copy(archive(), moved));
    // Only the first line is used, but a file with a single line is refused, hence the second. The
    // line ending must not become part of the folder name.
    writePercorso((other.path() + "\r\n/non/usata\r\n").toUtf8());
    EXPECT_EQ(dm->resolveArchivePath(archive()), moved);
    openSession();
    EXPECT_EQ(dm->Database->path(), moved);
}

TEST_F(SessionTest, PercorsoWithOneLineIsReportedAndNothingIsOpened)
{
    // The closing newline does not count as a second line.
    writePercorso("/una/sola/riga\n");
    dm->hooks().askPassword = [](TDM &) { return true; };
    dm->ApriArchivio(archive());
    EXPECT_FALSE(dm->Database->isConnected());
    // A bad percorso.txt gives a notice and leaves the program running, whereas a missing archive
    // ends it.
    EXPECT_FALSE(dm->ended());
    ASSERT_EQ(user->notices.size(), 1);
    EXPECT_TRUE(user->notices[0].contains("percorso.txt"));
}

TEST_F(SessionTest, MissingArchiveShowsTheDatabaseErrorAndEndsWithFailure)
{
    dm->hooks().askPassword = [](TDM &) { return true; };
    dm->ApriArchivio(QDir(folder()).filePath("Database/Archivi/Manca.TCRDB"));
    EXPECT_EQ(user->notices, QStringList{"Si è verificato un errore nel Database!"});
    EXPECT_TRUE(dm->ended());
    EXPECT_NE(dm->exitCode(), 0);
    EXPECT_FALSE(dm->sessionStarted());
}

TEST_F(SessionTest, RefusedPasswordEndsWithoutOpeningViews)
{
    dm->hooks().askPassword = [](TDM &) { return false; };
    dm->ApriArchivio(archive());
    EXPECT_TRUE(dm->ended());
    EXPECT_FALSE(dm->TPNota->isOpen());
}

TEST_F(SessionTest, MessageServices)
{
    dm->Notifica("");
    EXPECT_TRUE(user->notices.isEmpty());
    dm->Notifica("Ciao");
    EXPECT_EQ(user->notices, QStringList{"Ciao"});

    // Answers are used in order: A? gets true, B? gets false, and the third question finds none
    // left, which counts as no.
    user->confirmAnswers << true << false;
    EXPECT_TRUE(dm->Conferma("A?"));
    EXPECT_FALSE(dm->Conferma("B?"));
    EXPECT_FALSE(dm->Conferma("Chiusa senza risposta?"));
}

TEST_F(SessionTest, NewDueDatesGetDistinctIdsAndStartOpen)
{
    openSession();
    for (int i = 0; i < 2; ++i) {
        dm->startNewDueDate();
        dm->TScadenze->setValue("DESCRIZIONE", QString("Rata %1").arg(i));
        dm->TScadenze->post();
    }
    // Nothing here sets ID or COMPLETATO or commits: startNewDueDate() supplies both values and
    // post() stores the row.
    EXPECT_EQ(rows(archive(), "SELECT ID, COMPLETATO FROM TSCADENZE ORDER BY ID"),
              (QList<QVariantList>{{1, 0}, {2, 0}}));
}

TEST_F(SessionTest, ErrorEscapingAHandlerIsShownAndTheProgramGoesOn)
{
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked,
                     [] { throw DbError("lock conflict on no wait transaction"); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(user->errors, QStringList{"lock conflict on no wait transaction"});
    // A second click shows that events are still delivered after the first exception; errors then
    // holds both messages.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(user->errors.size(), 2);
}

TEST_F(SessionTest, ElencaFileListsFilesNotFolders)
{
    QTemporaryDir d;
    QFile(d.filePath("a.TCRDB")).open(QIODevice::WriteOnly);
    QFile(d.filePath("b.txt")).open(QIODevice::WriteOnly);
    QDir(d.path()).mkdir("sotto");
    QStringList list;
    dm->ElencaFile(d.path() + "/", list);
    // The comparison is ordered and expects full paths, the passed folder followed by the file
    // name.
    EXPECT_EQ(list, (QStringList{d.path() + "/a.TCRDB", d.path() + "/b.txt"}));
}

TEST(ProgramFolderSetUp, NeverOverwritesAnArchive)
{
    QTemporaryDir d;
    QDir().mkpath(d.filePath("Database/Archivi"));
    QFile::copy(cachedTemplate(), ProgramFolder::templatePath(d.path()));
    QFile f(ProgramFolder::archivesFolder(d.path()) + "Archivio 1.TCRDB");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mio");
    // Closing puts the three bytes on disk before setUp runs and lets the same QFile be opened
    // again for reading.
    f.close();
    ProgramFolder::setUp(d.path(), "SYSDBA", "tallowfin");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mio"));
    // The settings file shows that setUp did its work and did not simply stop at the existing
    // archive.
    EXPECT_TRUE(QFile::exists(d.filePath("taccuro.ini")));
}
