#include "app/session.h"
#include "store/archiveconnection.h"
#include "store/archivefiles.h"
#include "store/programfolder.h"
#include "store/query.h"
#include "store/tdm.h"
#include "support/archivefixture.h"

#include <QFile>

#include <clocale>
#include <langinfo.h>

// Run with LC_ALL=C (tests/app/CMakeLists.txt), as the program runs when LANG is unset
// or names a locale that is not installed. The engine turns an archive's path into
// the C library's character set, so without a UTF-8 one an accented name the
// manager made could not be opened.
class LocaleTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        session = std::make_unique<Session>(*dm);
        session->setSplashHoldMs(0);
        session->setPasswordGate([](TDM &) { return Session::PasswordAnswer{true, false, {}}; });
    }
    void TearDown() override
    {
        session.reset();
        ArchiveFixture::TearDown();
    }
    QString archives() const { return ProgramFolder::archivesFolder(folder()); }
    // Opens the archive as the selection dialog's "&Apri" does and reads from it.
    void opens(const QString &path)
    {
        session->ApriArchivio(path);
        ASSERT_TRUE(dm->Database->isConnected()) << user->notices.join('\n').toStdString();
        EXPECT_EQ(dm->archivePath(), path);
        EXPECT_GT(Query::scalar(*dm->TSGenerico, "SELECT COUNT(*) FROM TDESCRIZIONI").toInt(), 0);
        EXPECT_TRUE(user->notices.isEmpty()) << user->notices.join('\n').toStdString();
        dm->Database->disconnect();
    }

    std::unique_ptr<Session> session;
};

TEST_F(LocaleTest, AccentedArchiveNamesWorkUnderTheCLocale)
{
    ASSERT_EQ(qgetenv("LC_ALL"), "C");
    EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");

    const QString citta = archives() + QString::fromUtf8("Città.TCRDB");
    ASSERT_EQ(ArchiveFiles::copy(ProgramFolder::templatePath(folder()), citta),
              ArchiveFiles::Outcome::Done);
    ASSERT_NO_FATAL_FAILURE(opens(citta));

    const QString renamed = archives() + QString::fromUtf8("Perché è così €.TCRDB");
    ASSERT_EQ(ArchiveFiles::rename(citta, renamed), ArchiveFiles::Outcome::Done);
    ASSERT_NO_FATAL_FAILURE(opens(renamed));
    const QString copy = archives() + QString::fromUtf8("Copia di Città.TCRDB");
    ASSERT_EQ(ArchiveFiles::copy(renamed, copy), ArchiveFiles::Outcome::Done);
    ASSERT_NO_FATAL_FAILURE(opens(copy));
    EXPECT_EQ(ArchiveFiles::remove(copy), ArchiveFiles::Outcome::Done);
    EXPECT_FALSE(QFile::exists(copy));
}
