#include "crypto/passwordverifier.h"
#include "store/archiveconnection.h"
#include "store/dberror.h"
#include "store/programfolder.h"
#include "store/query.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTimer>

// The data module on real archive files: schema upgrade, paths, services.
class DataModuleTest : public ArchiveFixture
{
protected:
    static QString initialVerifier() { return QString::fromStdString(passwordVerifier("9172")); }
    void writePercorso(const QByteArray &text)
    {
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
    exec(old, "CREATE TABLE TSCADENZE (ID INTEGER, DESCRIZIONE VARCHAR(255), "
              "CONTROPARTE VARCHAR(255), DATA DATE, COMPLETATO SMALLINT)");
    dm->Database->connect(old, "SYSDBA", "tallowfin");
    dm->upgradeSchema();
    dm->Database->disconnect();

    EXPECT_EQ(rows(old, "SELECT ID, PSW FROM TIMPOSTAZIONI"),
              (QList<QVariantList>{{1, initialVerifier()}}));
    EXPECT_EQ(rows(old, "SELECT COUNT(*) FROM TDEF")[0][0].toInt(), 0);
    EXPECT_EQ(rows(old, "SELECT COUNT(*) FROM TOPERAZIONI")[0][0].toInt(), 0);
    exec(old, "INSERT INTO TSCADENZE (ID, DESCRIZIONE) VALUES (1, 'x')");
    EXPECT_EQ(rows(old, "SELECT IMPORTO FROM TSCADENZE")[0][0].toDouble(), 0.0);

    // A changed password survives every later opening.
    exec(old, "UPDATE TIMPOSTAZIONI SET PSW = 'cambiata' WHERE ID = 1");
    for (int i = 0; i < 2; ++i) {
        dm->Database->connect(old, "SYSDBA", "tallowfin");
        dm->upgradeSchema();
        dm->Database->disconnect();
    }
    EXPECT_EQ(rows(old, "SELECT ID, PSW FROM TIMPOSTAZIONI"),
              (QList<QVariantList>{{1, QString("cambiata")}}));
}

TEST_F(DataModuleTest, PercorsoLine1DecidesTheFolder)
{
    QTemporaryDir other;
    const QString moved = other.filePath("Archivio 1.TCRDB");
    ASSERT_TRUE(QFile::copy(archive(), moved));
    writePercorso((other.path() + "\r\n/non/usata\r\n").toUtf8());
    EXPECT_EQ(dm->resolveArchivePath(archive()), moved);
    openSession();
    EXPECT_EQ(dm->Database->path(), moved);
}

TEST_F(DataModuleTest, MessageServices)
{
    dm->Notifica("");
    EXPECT_TRUE(user->notices.isEmpty());
    dm->Notifica("Ciao");
    EXPECT_EQ(user->notices, QStringList{"Ciao"});

    user->confirmAnswers << true << false;
    EXPECT_TRUE(dm->Conferma("A?"));
    EXPECT_FALSE(dm->Conferma("B?"));
    EXPECT_FALSE(dm->Conferma("Chiusa senza risposta?"));
}

TEST_F(DataModuleTest, NewDueDatesGetDistinctIdsAndStartOpen)
{
    openSession();
    for (int i = 0; i < 2; ++i) {
        dm->startNewDueDate();
        dm->TScadenze->setValue("DESCRIZIONE", QString("Rata %1").arg(i));
        dm->TScadenze->post();
    }
    EXPECT_EQ(rows(archive(), "SELECT ID, COMPLETATO FROM TSCADENZE ORDER BY ID"),
              (QList<QVariantList>{{1, 0}, {2, 0}}));
}

TEST_F(DataModuleTest, ElencaFileListsFilesNotFolders)
{
    QTemporaryDir d;
    QFile(d.filePath("a.TCRDB")).open(QIODevice::WriteOnly);
    QFile(d.filePath("b.txt")).open(QIODevice::WriteOnly);
    QDir(d.path()).mkdir("sotto");
    QStringList list;
    dm->ElencaFile(d.path() + "/", list);
    EXPECT_EQ(list, (QStringList{d.path() + "/a.TCRDB", d.path() + "/b.txt"}));
}

TEST(ArchiveConnectionTest, APathNamesAServerOnlyByAHostBeforeItsFolder)
{
    const struct
    {
        const char *path;
        bool server;
    } cases[] = {
        {"/srv/taccuro/Archivio 1.TCRDB", false},
        {"Archivio 1.TCRDB", false},
        {"/srv/a:b/Archivio.TCRDB", false}, // a colon inside a folder name
        {"localhost:/srv/taccuro/Archivio 1.TCRDB", true},
        {"192.168.1.10:/dati/Archivio.TCRDB", true},
        {"server:Archivio", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ArchiveConnection::namesServer(c.path), c.server) << c.path;
}

TEST(ProgramFolderSetUp, NeverOverwritesAnArchive)
{
    QTemporaryDir d;
    QDir().mkpath(d.filePath("Database/Archivi"));
    QFile::copy(cachedTemplate(), ProgramFolder::templatePath(d.path()));
    QFile f(ProgramFolder::archivesFolder(d.path()) + "Archivio 1.TCRDB");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mio");
    f.close();
    ProgramFolder::setUp(d.path(), "SYSDBA", "tallowfin");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mio"));
    EXPECT_TRUE(QFile::exists(d.filePath("taccuro.ini")));
}
