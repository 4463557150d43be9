#pragma once

// The fixture of the tests that kill a second program (encryption_worker) while it
// changes an archive's password with encryption, and open the archive after.
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/archivekeyring.h"
#include "store/archivepassword.h"
#include "store/passwordchangeintent.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/printers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <signal.h>
#include <sys/stat.h>

#include <optional>

namespace {

[[maybe_unused]] const QString kOld = QStringLiteral("Vecchia-42");
[[maybe_unused]] const QString kNew = QStringLiteral("Nuova-Password-7");
constexpr int kRows = 40000;

// Runs gfix's full validation on a plain archive file; its output, empty when clean.
QString validation(const QString &path, int *exitCode)
{
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"),
                                        QStringLiteral("-user"), QStringLiteral("SYSDBA"), path});
    if (!gfix.waitForFinished(120000)) {
        gfix.kill();
        gfix.waitForFinished();
    }
    *exitCode = gfix.exitCode();
    return QString::fromLocal8Bit(gfix.readAll()).trimmed();
}

// The errors of gfix's report. A program killed in the middle of its work may leave a
// pointer page whose notes of full and empty pages lag behind (a warning the engine
// mends as it goes); an error is a row or page that is wrong.
[[maybe_unused]] QStringList validationErrors(const QString &report)
{
    QStringList errors;
    for (const QString &line : report.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString t = line.trimmed();
        if (t != QLatin1String("Summary of validation errors") &&
            !t.contains(QLatin1String("warnings")))
            errors << t;
    }
    return errors;
}

} // namespace

// kill -9 while the engine works through the pages of an archive of some thousand
// pages: the next opening with the password the program holds by then goes on, the
// engine finishes, no row is lost and gfix finds the pages sound.
class EncryptionRecoveryTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        exec(archive(),
             QStringLiteral(
                 "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                 "WHILE (I < %1) DO BEGIN "
                 "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, CONTROPARTE, CASSAAVERE, TIPO) "
                 "VALUES (:I + 1, DATE '2020-01-01' + MOD(:I, 1500), "
                 "'Movimento numero ' || :I || ' pagato con bonifico ordinario', "
                 "'Controparte ' || MOD(:I, 977), :I * 1.25, 'C'); "
                 "I = I + 1; END END")
                 .arg(kRows));
    }
    // The archive's password set to `password` and its pages encrypted with it.
    void encrypt(const QString &password)
    {
        dm->connectArchive(archive(), password);
        dm->upgradeSchema();
        ArchivePassword(*dm).change(password);
        ArchiveEncryption encryption(*dm->Database);
        encryption.startEncrypting(password.toLatin1());
        encryption.waitUntilDone();
        dm->Database->disconnect();
    }
    // Starts the worker and kills it once it waits inside the engine's work (phase "1"
    // or "2"), or once the engine is done with a phase and the program has not gone on
    // ("1e", "2e").
    void killWorkerIn(const QString &old, const QString &fresh, bool encryptTo,
                      const QString &phase)
    {
        QProcess worker;
        worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        worker.start(QStringLiteral(ENCRYPTION_WORKER),
                     {folder(), archive(), old, fresh, encryptTo ? "1" : "0", phase});
        ASSERT_TRUE(worker.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        while (!worker.canReadLine() && worker.state() == QProcess::Running &&
               clock.elapsed() < 60000)
            worker.waitForReadyRead(200);
        ASSERT_EQ(worker.readLine().trimmed(), QByteArray("working"));
        ::kill(pid_t(worker.processId()), SIGKILL);
        ASSERT_TRUE(worker.waitForFinished(10000));
        ASSERT_EQ(worker.exitStatus(), QProcess::CrashExit);
        // The kill came while pages were left to do, or right after the last.
        ASSERT_EQ(ArchiveEncryption::fileState(archive()).working, !phase.endsWith('e'));
    }
    // Opens as the password window does: the password connects the archive, and a
    // change left half done is finished with it. What the user was told, or nothing
    // when the password was refused.
    std::optional<QString> openAndFinish(const QString &password)
    {
        try {
            dm->connectArchive(archive(), password);
        } catch (const ArchiveKeyError &) {
            return std::nullopt;
        }
        ArchivePassword words(*dm);
        if (!words.hasPendingChange())
            return words.check(password) ? std::optional<QString>(QString()) : std::nullopt;
        return words.finishPendingChange(password, [this](const QString &) {
            ArchiveEncryption(*dm->Database).waitUntilDone();
        });
    }
    // Opens with the password as the program does, lets the engine finish, checks what
    // the user was told and that `refused` no longer opens it, counts the rows, and
    // leaves the archive plain for gfix.
    void expectRecoveredWith(const QString &password, bool encrypted, const QString &told = {},
                             const QString &refused = {})
    {
        const std::optional<QString> notice = openAndFinish(password);
        ASSERT_TRUE(notice.has_value()) << "refused: " << password.toStdString();
        EXPECT_TRUE(notice->contains(told)) << notice->toStdString();
        EXPECT_FALSE(QFile::exists(PasswordChangeIntent::fileName(archive())));
        EXPECT_TRUE(ArchivePassword(*dm).check(password));
        ArchiveEncryption encryption(*dm->Database);
        encryption.waitUntilDone();
        EXPECT_EQ(encryption.state().encrypted, encrypted);
        EXPECT_EQ(ArchiveEncryption::fileState(archive()).encrypted, encrypted);
        if (!refused.isEmpty()) {
            dm->Database->disconnect();
            EXPECT_FALSE(openAndFinish(refused).has_value()) << refused.toStdString();
            ASSERT_NO_THROW(dm->connectArchive(archive(), password));
        }
        EXPECT_EQ(firstRow(archive(),
                           QStringLiteral("SELECT COUNT(*), SUM(ID) FROM TPNOTA WHERE ID > 0")),
                  (QVariantList{qlonglong(kRows), qlonglong(kRows) * (kRows + 1) / 2}));
        if (encrypted) {
            encryption.startDecrypting();
            encryption.waitUntilDone();
        }
        dm->Database->disconnect();
        int exitCode = -1;
        EXPECT_EQ(validationErrors(validation(archive(), &exitCode)), QStringList());
        EXPECT_EQ(exitCode, 0);
    }
};
