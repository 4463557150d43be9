/*
 * Clicks the buttons of the archive manager window with a server in play and checks the notices it
 * gives. One test shares an archive, opens the session on it and expects four buttons to refuse,
 * then deletes a second archive that the session does not use. The other gives the manager a
 * folder on a server through a text file. The fixture owns the window, while the notices,
 * questions and queued answers held in user tell what happened.
 */
#include "archives/tfdatabase.h"
#include "store/tdm.h"
#include "support/serverfixture.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

// The archive manager where the archive is on a Firebird server: it says what it
// cannot do instead of copying or pulling a file that other users are writing.
class SharedArchivesTest : public ServerFixture
{
protected:
    void TearDown() override
    {
        // Without this reset the window would live until the fixture object is destroyed, after
        // the base class teardown has run.
        manager.reset();
        ServerFixture::TearDown();
    }
    TFDatabase &open()
    {
        manager = std::make_unique<TFDatabase>();
        manager->show();
        return *manager;
    }
    std::unique_ptr<TFDatabase> manager;
};

TEST_F(SharedArchivesTest, TheArchiveOpenOnTheServerIsNeitherCopiedNorPulled)
{
    shareArchive();
    QFile::copy(archive(), QDir(sharedFolder()).filePath("Altro.TCRDB"));
    openSession();
    TFDatabase &m = open();
    ASSERT_TRUE(m.selectArchive("Archivio 1.TCRDB"));
    const QString refused = "L'archivio \"Archivio 1\" è aperto su un server Firebird, dove altri "
                            "utenti possono usarlo in questo momento: il gestore archivi non può "
                            "%1. Per una copia sicura usare gli strumenti del server (gbak).";
    const struct
    {
        QPushButton *button;
        const char *what;
    } cases[] = {{m.BElimina(), "eliminarlo"},
                 {m.LbButton1(), "esportarlo"},
                 {m.BRinomina(), "rinominarlo"},
                 {m.BDuplica(), "copiarlo"}};
    for (const auto &c : cases) {
        // Cleared for each button, so the comparison also proves that one click gives exactly one
        // message.
        user->notices.clear();
        c.button->click();
        EXPECT_EQ(user->notices, QStringList{refused.arg(c.what)});
    }
    EXPECT_TRUE(user->confirmations.isEmpty());
    EXPECT_TRUE(user->fileQuestions.isEmpty());
    EXPECT_TRUE(QFile::exists(QDir(sharedFolder()).filePath("Archivio 1.TCRDB")));

    // Another archive of the folder is nobody's at the moment: it goes as ever.
    ASSERT_TRUE(m.selectArchive("Altro.TCRDB"));
    // The click runs the whole deletion, question included, so the answer has to be queued before
    // it.
    user->confirmAnswers.enqueue(true);
    m.BElimina()->click();
    EXPECT_FALSE(QFile::exists(QDir(sharedFolder()).filePath("Altro.TCRDB")));
}

TEST_F(SharedArchivesTest, AManagersFolderOnAServerIsSaidToBeOutOfReach)
{
    QFile percorso(QDir(folder()).filePath("percorso.txt"));
    ASSERT_TRUE(percorso.open(QIODevice::WriteOnly));
    percorso.write("localhost:/srv/archivi\nlocalhost:/srv/archivi\n");
    percorso.close();
    TFDatabase &m = open();
    m.BNuovo()->click();
    ASSERT_EQ(user->notices.size(), 1);
    EXPECT_TRUE(user->notices[0].startsWith("La cartella del gestore archivi "
                                            "(\"localhost:/srv/archivi\", seconda riga di "
                                            "\"percorso.txt\") è su un server Firebird"))
        << user->notices[0].toStdString();
}
