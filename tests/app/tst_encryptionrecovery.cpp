#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/printers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <signal.h>

namespace {

const QString kOld = QStringLiteral("Vecchia-42");
const QString kNew = QStringLiteral("Nuova-Password-7");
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
    void encrypt(const QString &password)
    {
        dm->connectArchive(archive(), password);
        ArchiveEncryption encryption(*dm->Database);
        encryption.startEncrypting(password.toLatin1());
        encryption.waitUntilDone();
        dm->Database->disconnect();
    }
    // Starts the worker and kills it once it waits inside the engine's work.
    void killWorkerIn(const QString &old, const QString &fresh, bool encryptTo, int phase)
    {
        QProcess worker;
        worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        worker.start(
            QStringLiteral(ENCRYPTION_WORKER),
            {folder(), archive(), old, fresh, encryptTo ? "1" : "0", QString::number(phase)});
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
        // The kill came while pages were left to do.
        ASSERT_TRUE(ArchiveEncryption::fileState(archive()).working);
    }
    // Opens with the password, lets the engine finish, counts the rows, and leaves
    // the archive plain for gfix.
    void expectRecoveredWith(const QString &password, bool encrypted)
    {
        ASSERT_NO_THROW(dm->connectArchive(archive(), password));
        ArchiveEncryption encryption(*dm->Database);
        encryption.waitUntilDone();
        EXPECT_EQ(encryption.state().encrypted, encrypted);
        EXPECT_EQ(firstRow(archive(),
                           QStringLiteral("SELECT COUNT(*), SUM(ID) FROM TPNOTA WHERE ID > 0")),
                  (QVariantList{qlonglong(kRows), qlonglong(kRows) * (kRows + 1) / 2}));
        if (encrypted) {
            encryption.startDecrypting();
            encryption.waitUntilDone();
        }
        dm->Database->disconnect();
        int exitCode = -1;
        EXPECT_EQ(validation(archive(), &exitCode), QString());
        EXPECT_EQ(exitCode, 0);
    }
};

TEST_F(EncryptionRecoveryTest, KilledWhileEncryptingOpensWithTheNewPassword)
{
    ASSERT_NO_FATAL_FAILURE(killWorkerIn(kOld, kNew, true, 1));
    expectRecoveredWith(kNew, true);
}

TEST_F(EncryptionRecoveryTest, KilledWhileReKeyingOpensWithTheNewPassword)
{
    encrypt(kOld);
    ASSERT_NO_FATAL_FAILURE(killWorkerIn(kOld, kNew, true, 2));
    expectRecoveredWith(kNew, true);
}

TEST_F(EncryptionRecoveryTest, KilledWhileDecryptingOpensWithTheOldPassword)
{
    encrypt(kOld);
    ASSERT_NO_FATAL_FAILURE(killWorkerIn(kOld, kNew, false, 1));
    expectRecoveredWith(kOld, false);
}

// A program that finds no plugin module: the encrypted archive is refused with a clear
// message and left as it was, an unencrypted one works as before.
TEST_F(EncryptionRecoveryTest, WithoutThePluginModuleOnlyEncryptedArchivesAreRefused)
{
    const QString plain = QFileInfo(archive()).path() + QStringLiteral("/Chiaro.TCRDB");
    ASSERT_TRUE(QFile::copy(archive(), plain));
    encrypt(kOld);
    QFile sealedFile(archive());
    ASSERT_TRUE(sealedFile.open(QIODevice::ReadOnly));
    const QByteArray sealed = sealedFile.readAll();
    sealedFile.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("FIREBIRD"));
    env.insert(QStringLiteral("TACCURO_CRYPT_PLUGIN"), folder() + QStringLiteral("/nessuno.so"));
    auto run = [&](const QString &path) {
        QProcess worker;
        worker.setProcessEnvironment(env);
        // Asked to change nothing but the password, without encryption.
        worker.start(QStringLiteral(ENCRYPTION_WORKER),
                     {folder(), path, kOld, kNew, QStringLiteral("0"), QStringLiteral("9")});
        EXPECT_TRUE(worker.waitForFinished(60000));
        return std::make_pair(worker.exitCode(),
                              QString::fromLocal8Bit(worker.readAllStandardError()));
    };
    const auto [sealedCode, sealedText] = run(archive());
    EXPECT_EQ(sealedCode, 1);
    EXPECT_TRUE(sealedText.contains(
        QStringLiteral("il modulo di cifratura di Taccuro (libtaccurocrypt.so) non è installato")))
        << sealedText.toStdString();
    ASSERT_TRUE(sealedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(sealedFile.readAll(), sealed);

    const auto [plainCode, plainText] = run(plain);
    EXPECT_EQ(plainCode, 0) << plainText.toStdString();
}
