#include "app/session.h"
#include "app/tfabout.h"
#include "app/tfpassword.h"
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/archivekeyring.h"
#include "store/archivepassword.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString kInitial = QStringLiteral("9172");
const QString kChanged = QStringLiteral("La Password è stata modificata correttamente!");

QByteArray hashOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()
               : QByteArray();
}

void type(QLineEdit *box, const QString &text)
{
    box->clear();
    typeText(box, text);
}

// The texts of the progress windows shown while `work` runs.
QStringList progressShownDuring(const std::function<void()> &work)
{
    QStringList labels;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *progress = qobject_cast<QProgressDialog *>(w);
            if (progress && progress->isVisible() && !labels.contains(progress->labelText()))
                labels << progress->labelText();
        }
    });
    watch.start(2);
    work();
    return labels;
}

} // namespace

// The password window and the session start on encrypted archives, driven as the user
// drives them, with the real engine and plugin.
class EncryptedSessionTest : public ArchiveFixture
{
protected:
    void connectPlain()
    {
        dm->connectArchive(archive());
        dm->upgradeSchema();
    }
    // The archive encrypted with its password changed to `password`, as the window does.
    void encryptWith(const QString &password)
    {
        connectPlain();
        ArchivePassword(*dm).change(password, true, [this](const QString &) {
            ArchiveEncryption(*dm->Database).waitUntilDone();
        });
        dm->Database->disconnect();
    }
};

TEST_F(EncryptedSessionTest, OpeningAsksThePasswordFirstAndRefusesAWrongOneLeavingTheFile)
{
    const QString password = QStringLiteral("Bottega-2024");
    const QString fresh = QStringLiteral("Bottega-2025");
    encryptWith(password);
    const QByteArray sealed = hashOf(archive());
    Session session(*dm);
    session.setSplashHoldMs(0);
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<TFPassword *>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        asked = true;
        // Nothing of the archive was read: it is not even attached.
        EXPECT_FALSE(dm->Database->isConnected());
        for (const QString &wrong : {QStringLiteral("bottega-2024"), kInitial}) {
            type(window->passwordBox(), wrong);
            QTest::keyClick(window->passwordBox(), Qt::Key_Return);
            EXPECT_TRUE(window->isVisible()) << wrong.toStdString();
            EXPECT_EQ(window->passwordBox()->selectedText(), wrong);
            EXPECT_FALSE(dm->Database->isConnected());
        }
        EXPECT_TRUE(user->notices.isEmpty());
        EXPECT_EQ(hashOf(archive()), sealed);
        user->notices.clear();
        // The password changed right there keeps the archive encrypted, with a new key.
        QTest::mouseClick(window->changeButton(), Qt::LeftButton);
        EXPECT_TRUE(window->encryptBox()->isChecked());
        type(window->passwordBox(), password);
        type(window->newPasswordBox(), fresh);
        type(window->repeatBox(), fresh);
        QTest::keyClick(window->passwordBox(), Qt::Key_Return);
    });
    session.ApriArchivio(archive());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(session.sessionStarted());
    EXPECT_TRUE(dm->Database->isConnected());
    EXPECT_GT(dm->TDescrizioni->rowCount(), 0);
    EXPECT_TRUE(user->errorIcons.isEmpty()) << user->errorIcons.join('\n').toStdString();
    EXPECT_EQ(user->infos, QStringList{kChanged});
    EXPECT_TRUE(user->notices.isEmpty());
    session.endProgram(0);
    dm->Database->disconnect();
    EXPECT_TRUE(ArchiveEncryption::fileState(archive()).ours());
    EXPECT_THROW(dm->connectArchive(archive(), password), ArchiveKeyError);
    EXPECT_NO_THROW(dm->connectArchive(archive(), fresh));
}

// Each change of the password, the check box as it comes or as the user sets it: what
// the engine is shown doing, and the archive's state after.
TEST_F(EncryptedSessionTest, TheCheckBoxEncryptsReKeysAndDecryptsOnAPasswordChange)
{
    const struct Step
    {
        QString from;
        QString to;
        bool ticked;   // how the box comes
        bool tick;     // how the user leaves it
        QString shown; // the progress window's text, or none
        bool encrypted;
    } steps[] = {
        {kInitial, "Magazzino-1", true, true, "Cifratura dell'archivio in corso…", true},
        {"Magazzino-1", "Magazzino-2", true, true, "Cifratura dell'archivio in corso…", true},
        {"Magazzino-2", "Magazzino-3", true, false, "Decifratura dell'archivio in corso…", false},
        {"Magazzino-3", "Magazzino-4", false, false, QString(), false},
    };
    connectPlain();
    for (const Step &step : steps) {
        SCOPED_TRACE(step.to.toStdString());
        user->notices.clear();
        user->infos.clear();
        TFPassword window(*dm);
        window.show();
        QTest::mouseClick(window.changeButton(), Qt::LeftButton);
        EXPECT_TRUE(window.encryptBox()->isVisible());
        EXPECT_EQ(window.encryptBox()->text(), "Cifra l'archivio con questa password");
        EXPECT_EQ(window.encryptBox()->isChecked(), step.ticked);
        window.encryptBox()->setChecked(step.tick);
        type(window.passwordBox(), step.from);
        type(window.newPasswordBox(), step.to);
        if (step.tick)
            type(window.repeatBox(), step.to);
        const QStringList shown =
            progressShownDuring([&] { QTest::keyClick(window.passwordBox(), Qt::Key_Return); });
        EXPECT_EQ(shown, step.shown.isEmpty() ? QStringList() : QStringList{step.shown});
        EXPECT_EQ(user->infos, QStringList{kChanged});
        EXPECT_TRUE(user->notices.isEmpty());
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(ArchiveEncryption::fileState(archive()).encrypted, step.encrypted);
    }
    dm->Database->disconnect();
    // Re-keyed and decrypted for good: the last password opens it, with no key at all.
    EXPECT_NO_THROW(dm->connectArchive(archive()));
    EXPECT_TRUE(ArchivePassword(*dm).check("Magazzino-4"));
}

TEST_F(EncryptedSessionTest, TheAboutBoxTellsWhetherTheOpenArchiveIsEncrypted)
{
    connectPlain();
    EXPECT_EQ(TFAbout().encryptionLabel()->text(), "Archivio aperto: non cifrato");
    dm->Database->disconnect();
    encryptWith(QStringLiteral("Informata-3"));
    dm->connectArchive(archive(), QStringLiteral("Informata-3"));
    EXPECT_EQ(TFAbout().encryptionLabel()->text(), "Archivio aperto: cifrato con la sua password");
}
