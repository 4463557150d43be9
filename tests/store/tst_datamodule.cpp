/*
 * Runs the data module, reached as dm, against real archive files and checks what is left on disk
 * or told to the user. The archive tests connect, call upgradeSchema() and disconnect, then read
 * the result back by path with rows(). The fixture's user object stands in for the person at the
 * screen, keeping the notices and handing out prepared answers. The tests outside the fixture
 * cover server names in paths, the set-up of a program folder and the error log, those that need
 * files working in a temporary folder of their own.
 */
#include "crypto/passwordverifier.h"
#include "store/archiveconnection.h"
#include "store/dberror.h"
#include "store/errorlog.h"
#include "store/programfolder.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/filemode.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTimer>

// The data module on real archive files: schema upgrade, paths, services.
class DataModuleTest : public ArchiveFixture
{
protected:
    // What PSW must hold when upgradeSchema() makes the row and the test has set no
    // Password/Initial. Comparing it as text works only while passwordVerifier() gives the same
    // result for the same password.
    static QString initialVerifier() { return QString::fromStdString(passwordVerifier("9172")); }
    void writePercorso(const QByteArray &text)
    {
        // The file is closed, and so written out, when f goes out of scope; a test can resolve
        // paths as soon as the helper returns.
        QFile f(QDir(folder()).filePath("percorso.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

TEST_F(DataModuleTest, FirstOpeningAddsTheMissingTablesAndLaterOnesChangeNothing)
{
    // An archive of an old release: no TDEF, TIMPOSTAZIONI, TOPERAZIONI, IMPORTO.
    const QString old = QDir(folder()).filePath("Vecchio.TCRDB");
    ArchiveConnection::create(old, "SYSDBA", "tallowfin");
    // The only table the old archive has, and without IMPORTO, so the upgrade must both create
    // tables and add a column to an existing one.
    exec(old, "CREATE TABLE TSCADENZE (ID INTEGER, DESCRIZIONE VARCHAR(255), "
              "CONTROPARTE VARCHAR(255), DATA DATE, COMPLETATO SMALLINT)");
    dm->Database->connect(old, "SYSDBA", "tallowfin");
    dm->upgradeSchema();
    // Disconnecting first makes the checks below read what the upgrade left in the file, not the
    // state of an open session.
    dm->Database->disconnect();

    EXPECT_EQ(rows(old, "SELECT ID, PSW FROM TIMPOSTAZIONI"),
              (QList<QVariantList>{{1, initialVerifier()}}));
    // The count is zero, but the query itself also needs the table to exist, so each of these
    // lines checks creation and emptiness together.
    EXPECT_EQ(rows(old, "SELECT COUNT(*) FROM TDEF")[0][0].toInt(), 0);
    EXPECT_EQ(rows(old, "SELECT COUNT(*) FROM TOPERAZIONI")[0][0].toInt(), 0);
    exec(old, "INSERT INTO TSCADENZE (ID, DESCRIZIONE) VALUES (1, 'x')");
    EXPECT_EQ(rows(old, "SELECT IMPORTO FROM TSCADENZE")[0][0].toDouble(), 0.0);

    // A changed password survives every later opening.
    exec(old, "UPDATE TIMPOSTAZIONI SET PSW = 'cambiata' WHERE ID = 1");
    // The marker 'cambiata' is no real verifier; a row rewritten or added by either opening would
    // show in the comparison after the loop.
    for (int i = 0; i < 2; ++i) {
        dm->Database->connect(old, "SYSDBA", "tallowfin");
        dm->upgradeSchema();
        dm->Database->disconnect();
    }
    EXPECT_EQ(rows(old, "SELECT ID, PSW FROM TIMPOSTAZIONI"),
              (QList<QVariantList>{{1, QString("cambiata")}}));
}

// A table left empty (an opening that stopped between the table and its row, or an
// initial password the archive cannot hold) gets its row at the next opening that can.
TEST_F(DataModuleTest, AnEmptyPasswordTableGetsItsRowAtTheNextOpening)
{
    auto open = [&] {
        dm->Database->connect(archive(), "SYSDBA", "tallowfin");
        dm->upgradeSchema();
        dm->Database->disconnect();
    };
    // The first opening creates the table, so that the DELETE leaves it present but empty.
    open();
    exec(archive(), "DELETE FROM TIMPOSTAZIONI");
    dm->settings().setValue("Password/Initial", QString::fromUtf8("91\u04167\u0416"));
    open();
    // An unusable initial password must leave the table empty, not store a row with something else
    // in it.
    EXPECT_TRUE(rows(archive(), "SELECT ID, PSW FROM TIMPOSTAZIONI").isEmpty());
    // ASSERT, not EXPECT, because the lines below index notices[0].
    ASSERT_EQ(user->notices.size(), 1) << "the user is told why no password will do";
    EXPECT_TRUE(user->notices[0].contains("Password/Initial")) << user->notices[0];
    EXPECT_TRUE(user->notices[0].contains(QString::fromUtf8("\u0416"))) << user->notices[0];

    dm->settings().setValue("Password/Initial", "2468");
    // The first pass stores the row, the second must find it and add nothing; the notice count
    // stays at 1 throughout.
    for (int i = 0; i < 2; ++i)
        open();
    EXPECT_EQ(rows(archive(), "SELECT ID, PSW FROM TIMPOSTAZIONI"),
              (QList<QVariantList>{{1, QString::fromStdString(passwordVerifier("2468"))}}));
    EXPECT_EQ(user->notices.size(), 1);
}

TEST_F(DataModuleTest, PercorsoLine1DecidesTheFolder)
{
    QTemporaryDir other;
    const QString moved = other.filePath("Archivio 1.TCRDB");
    ASSERT_TRUE(QFile::copy(archive(), moved));
    writePercorso((other.path() + "\r\n/non/usata\r\n").toUtf8());
    EXPECT_EQ(dm->resolveArchivePath(archive()), moved);
    // Opening a session has to follow the same redirection as resolveArchivePath(), so the
    // database ends up on the copy.
    openSession();
    EXPECT_EQ(dm->Database->path(), moved);
}

TEST_F(DataModuleTest, MessageServices)
{
    // An empty text must not reach the user at all.
    dm->Notifica("");
    EXPECT_TRUE(user->notices.isEmpty());
    dm->Notifica("Ciao");
    EXPECT_EQ(user->notices, QStringList{"Ciao"});

    // Two answers are queued for three questions. They are used in order, and the third question,
    // finding none left, must count as a no.
    user->confirmAnswers << true << false;
    EXPECT_TRUE(dm->Conferma("A?"));
    EXPECT_FALSE(dm->Conferma("B?"));
    EXPECT_FALSE(dm->Conferma("Chiusa senza risposta?"));
}

TEST_F(DataModuleTest, ElencaFileListsFilesNotFolders)
{
    QTemporaryDir d;
    QFile(d.filePath("a.TCRDB")).open(QIODevice::WriteOnly);
    QFile(d.filePath("b.txt")).open(QIODevice::WriteOnly);
    QDir(d.path()).mkdir("sotto");
    QStringList list;
    // The folder is passed with its trailing slash, and the expected paths hold one slash, not
    // two. The lists are compared in order, so a.TCRDB has to come before b.txt.
    dm->ElencaFile(d.path() + "/", list);
    EXPECT_EQ(list, (QStringList{d.path() + "/a.TCRDB", d.path() + "/b.txt"}));
}

// Every form in which the engine goes to a server, and the local paths that look
// like one.
TEST(ArchiveConnectionTest, APathNamesAServerInEveryFormTheEngineReadsAsOne)
{
    // In the plain host forms a colon decides, if a host name stands before it: "localhost/3070:"
    // is a host and port, while "/srv/host/3050:x" starts with a slash and so has no host. The
    // protocol prefixes count in either letter case, and leading blanks are skipped.
    const struct
    {
        const char *path;
        bool server;
    } cases[] = {
        {"/srv/taccuro/Archivio 1.TCRDB", false},
        {"Archivio 1.TCRDB", false},
        {"/srv/a:b/Archivio.TCRDB", false},      // a colon inside a folder name
        {"/srv/host/3050:x.TCRDB", false},       // what looks like a port, after a folder
        {"//srv/taccuro/Archivio.TCRDB", false}, // a local absolute path on this system
        {"localhost:/srv/taccuro/Archivio 1.TCRDB", true},
        {"192.168.1.10:/dati/Archivio.TCRDB", true},
        {"server:Archivio", true},
        {"server:C:\\Dati\\Archivio.TCRDB", true},
        {"localhost/3070:/srv/taccuro/Archivio 1.TCRDB", true},
        {"server/gds_db:/dati/Archivio.TCRDB", true},
        {"[::1]:/dati/Archivio.TCRDB", true},
        {"[fe80::1%eth0]/3051:/dati/Archivio.TCRDB", true},
        {"inet://server/dati/Archivio.TCRDB", true},
        {"inet://server:3051//dati/Archivio.TCRDB", true},
        {"INET4://192.168.1.10/dati/Archivio.TCRDB", true},
        {"inet6://[::1]/dati/Archivio.TCRDB", true},
        {"xnet://Archivio", true},
        {"wnet://server/C:\\Dati\\Archivio.TCRDB", true},
        {"\\\\server\\C:\\Dati\\Archivio.TCRDB", true},
        {"  localhost:/srv/Archivio.TCRDB", true}, // as a line of "percorso.txt" may hold it
        {"inet:/srv/Archivio.TCRDB", true},        // host "inet", the engine's reading
    };
    for (const auto &c : cases)
        EXPECT_EQ(ArchiveConnection::namesServer(c.path), c.server) << c.path;
}

TEST(ProgramFolderSetUp, NeverOverwritesAnArchive)
{
    QTemporaryDir d;
    QDir().mkpath(d.filePath("Database/Archivi"));
    // With the template in place setUp() has something to make a first archive from, so leaving
    // the existing file alone is a choice and not a lack of means.
    QFile::copy(cachedTemplate(), ProgramFolder::templatePath(d.path()));
    QFile f(ProgramFolder::archivesFolder(d.path()) + "Archivio 1.TCRDB");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mio");
    // Closing writes the three bytes out and lets the same QFile be opened again for reading after
    // setUp().
    f.close();
    ProgramFolder::setUp(d.path(), "SYSDBA", "tallowfin");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mio"));
    // The settings file shows that setUp() went on with the rest of its work despite the archive
    // already there.
    EXPECT_TRUE(QFile::exists(d.filePath("taccuro.ini")));
}

// The settings hold the engine's and the mail server's passwords and the archives the
// user's books: nobody but their owner reads them, even files made by an older release.
TEST(ProgramFolderSetUp, WhatItMakesIsTheOwnersOnly)
{
    QTemporaryDir d;
    QDir().mkpath(d.filePath("Database/Archivi"));
    const QString tmpl = ProgramFolder::templatePath(d.path());
    QFile::copy(cachedTemplate(), tmpl);
    // QFile::copy() carries permissions over, so an archive copied from this template would be
    // readable by all unless setUp() narrows it.
    QFile::setPermissions(tmpl, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::ReadOther); // as a package would install it
    const QString ini = d.filePath("taccuro.ini");
    {
        QFile old(ini);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[Smtp]\nPassword=segreta\n");
    }
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);

    ProgramFolder::setUp(d.path(), "SYSDBA", "tallowfin");
    // 0600 is octal: read and write for the owner, nothing for group and others. Here it must
    // replace the wider mode the old file had.
    EXPECT_EQ(fileMode(ini), 0600);
    EXPECT_EQ(fileMode(ProgramFolder::archivesFolder(d.path()) + "Archivio 1.TCRDB"), 0600);
    EXPECT_EQ(fileMode(cachedTemplate()), 0600) << "a template built here";

    // With the file gone, setValue() has to create it, which is another path from narrowing an
    // existing one.
    QFile::remove(ini);
    Settings(d.path()).setValue("Smtp/Password", "nuova");
    EXPECT_EQ(fileMode(ini), 0600) << "a settings file written anew";
}

// The log of database errors keeps the latest entries and never grows past its bound.
TEST(ErrorLogFile, KeepsTheLatestEntriesWithinItsBound)
{
    QTemporaryDir d;
    ErrorLog log(d.path());
    // One line is 34 characters, so 40 make 1360, and 400 entries bring some 544000 characters of
    // engine text, enough to turn the file over.
    const QString engine = QString("I/O error during \"open\" operation\n").repeated(40);
    for (int i = 0; i < 400; ++i)
        log.append(QString("/archivi/Archivio %1.TCRDB").arg(i), "Il file non esiste.", engine);
    // The bound holds for each file by itself, so the two together may take up to twice
    // kLimitBytes.
    for (const QString &name : {log.fileName(), log.previousFileName()}) {
        SCOPED_TRACE(name);
        EXPECT_LE(QFileInfo(name).size(), ErrorLog::kLimitBytes);
        EXPECT_GT(QFileInfo(name).size(), 0);
        EXPECT_EQ(fileMode(name), 0600);
    }
    QFile f(log.fileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("/archivi/Archivio 399.TCRDB"));
    // An engine text of several lines keeps its line breaks, and the following lines are indented
    // by four spaces like the first.
    EXPECT_TRUE(text.contains("    motore: I/O error during \"open\" operation\n    I/O error"));
    EXPECT_GT(QFileInfo(log.previousFileName()).size(), ErrorLog::kLimitBytes / 2)
        << "the file is turned over only when full";
    // Only one earlier file is kept; turning over again must replace it and not start a numbered
    // series.
    EXPECT_FALSE(QFile::exists(log.fileName() + ".2"));
}
