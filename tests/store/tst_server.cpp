/*
 * Opens an archive through an engine server on this machine, with the host named in percorso.txt.
 */
#include "store/archiveconnection.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/serverfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

using ServerTest = ServerFixture;

TEST_F(ServerTest, PercorsoNamingAHostOpensTheArchiveOnTheServer)
{
    QTemporaryDir shared;
    const QString file = shared.filePath("Archivio 1.TCRDB");
    ASSERT_TRUE(QFile::copy(archive(), file));
    QFile percorso(QDir(folder()).filePath("percorso.txt"));
    ASSERT_TRUE(percorso.open(QIODevice::WriteOnly));
    // "localhost:" belongs to the folder, so adding the file name gives
    // "localhost:<folder>/Archivio 1.TCRDB", the path expected below.
    percorso.write(("localhost:" + shared.path() + "\n" + shared.path() + "\n").toUtf8());
    percorso.close();

    openSession();
    EXPECT_EQ(dm->Database->path(), "localhost:" + file);
    EXPECT_GT(dm->TDescrizioni->rowCount(), 0);
}
