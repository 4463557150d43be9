#include "app/session.h"
#include "app/tfseldatabase.h"
#include "archives/tfdatabase.h"
#include "store/archiveconnection.h"
#include "store/dberror.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/filemode.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The program's start-up and archive session on real archive files.
class SessionTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        session = std::make_unique<Session>(*dm);
        session->setSplashHoldMs(0);
        acceptPassword(true);
    }
    void TearDown() override
    {
        session.reset();
        ArchiveFixture::TearDown();
    }
    void acceptPassword(bool accepted)
    {
        session->setPasswordGate([accepted](TDM &) { return Session::PasswordAnswer{accepted}; });
    }
    void writePercorso(const QByteArray &text)
    {
        QFile f(QDir(folder()).filePath("percorso.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    std::unique_ptr<Session> session;
};

TEST_F(SessionTest, ApriOpensArchivio1AndStartsTheSessionWithEveryView)
{
    QTimer::singleShot(0, [this] {
        auto *dlg = qobject_cast<TFSelDatabase *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Seleziona Archivio Database");
        EXPECT_EQ(dlg->archives()->currentText(), "Archivio 1");
        dlg->openButton()->click();
    });
    EXPECT_TRUE(session->start());
    EXPECT_EQ(dm->archivePath(), archive());
    for (TableView *v : {dm->TPNota, dm->TRubrica, dm->TCliente, dm->TBanche, dm->TDescrizioni,
                         dm->TScadenze, dm->TPred, dm->TOperazioni})
        EXPECT_TRUE(v->isOpen());
    EXPECT_GT(dm->TDescrizioni->rowCount(), 0);
}

// "&Gestore Archivi" hands over to the archive manager: the archive it opens starts
// the session; closing it ends the program.
TEST_F(SessionTest, TheArchiveManagerOpensWhatItPicksOrEndsTheProgram)
{
    ASSERT_TRUE(QFile::copy(archive(), QFileInfo(archive()).path() + "/Prova.TCRDB"));
    for (const bool pick : {true, false}) {
        SCOPED_TRACE(pick ? "picked" : "closed");
        session = std::make_unique<Session>(*dm);
        session->setSplashHoldMs(0);
        acceptPassword(true);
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
        if (pick)
            EXPECT_TRUE(dm->archivePath().endsWith("/Prova.TCRDB"));
        session.reset();
        dm->Database->disconnect();
    }
}

// Mailed journals wait in the Temp folder: only its owner may look in.
TEST_F(SessionTest, TheTempFolderIsTheOwnersOnly)
{
    const QString temp = dm->tempFolder();
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "made by an older release" : "made now");
        QDir(temp).removeRecursively();
        if (existed) {
            ASSERT_TRUE(QDir().mkpath(temp));
            QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadOther | QFile::ExeOther);
        }
        session = std::make_unique<Session>(*dm);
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
    EXPECT_FALSE(session->ended());
    ASSERT_EQ(user->notices.size(), 1);
    EXPECT_TRUE(user->notices[0].contains("percorso.txt"));
}

TEST_F(SessionTest, MissingArchiveShowsTheDatabaseErrorAndEndsWithFailure)
{
    session->ApriArchivio(QDir(folder()).filePath("Database/Archivi/Manca.TCRDB"));
    EXPECT_EQ(user->notices, QStringList{"Si è verificato un errore nel Database!"});
    EXPECT_TRUE(session->ended());
    EXPECT_NE(session->exitCode(), 0);
    EXPECT_FALSE(session->sessionStarted());
}

TEST_F(SessionTest, RefusedPasswordEndsWithoutOpeningViews)
{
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
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(user->errors, QStringList{"lock conflict on no wait transaction"});
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(user->errors.size(), 2);
}
