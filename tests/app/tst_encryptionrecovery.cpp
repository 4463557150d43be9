#include "encryptionkills.h"

TEST_F(EncryptionRecoveryTest, KilledWhileEncryptingOpensWithTheNewPassword)
{
    ASSERT_NO_FATAL_FAILURE(killWorkerIn(kOld, kNew, true, "1"));
    expectRecoveredWith(kNew, true, "è stato completato");
}

TEST_F(EncryptionRecoveryTest, KilledWhileReKeyingOpensWithTheNewPassword)
{
    encrypt(kOld);
    ASSERT_NO_FATAL_FAILURE(killWorkerIn(kOld, kNew, true, "2"));
    expectRecoveredWith(kNew, true, "è stato completato", kOld);
}

TEST_F(EncryptionRecoveryTest, KilledWhileDecryptingOpensWithTheOldPassword)
{
    encrypt(kOld);
    ASSERT_NO_FATAL_FAILURE(killWorkerIn(kOld, kNew, false, "1"));
    expectRecoveredWith(kOld, false, "ha ancora la password di prima e non è cifrato");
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

namespace {

// The lock file the embedded engine keeps for an archive in its lock folder: named by
// the file's device and inode, each as 8 bytes in the machine's order.
QString engineLockFile(const QString &archivePath)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(archivePath).constData(), &st) != 0)
        return {};
    const auto hex = [](quint64 value) {
        return QByteArray(reinterpret_cast<const char *>(&value), sizeof value).toHex();
    };
    return qEnvironmentVariable("FIREBIRD_LOCK") + QStringLiteral("/fb_lock_") +
           QString::fromLatin1(hex(quint64(st.st_dev)) + hex(quint64(st.st_ino)));
}

bool waitForLine(QProcess &process, const QByteArray &line)
{
    if (!process.waitForStarted(10000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (!process.canReadLine() && process.state() == QProcess::Running &&
           clock.elapsed() < 30000)
        process.waitForReadyRead(200);
    return process.readLine().trimmed() == line;
}

} // namespace

// A program killed inside the engine's lock manager leaves the archive's lock-table
// mutex taken (the engine's mutex is not robust), and an opening that joins the table
// waited for it without end. The opening now fails within seconds with a message,
// and once the programs involved are closed the archive opens again.
TEST_F(EncryptionRecoveryTest, AnOpeningHeldInTheEngineFailsWithAMessageWithinSeconds)
{
    // A program had the archive open and was killed: the engine's lock file stays.
    QProcess holder;
    holder.start(QStringLiteral(ARCHIVE_HOLDER), {archive(), QString()});
    ASSERT_TRUE(waitForLine(holder, "ready"));
    const QString lockFile = engineLockFile(archive());
    ASSERT_TRUE(QFile::exists(lockFile)) << lockFile.toStdString();
    ::kill(pid_t(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(10000));
    // Another one is stuck with the lock-table mutex taken.
    QProcess lockHolder;
    lockHolder.start(QStringLiteral("/usr/bin/python3"),
                     {QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                          QStringLiteral("/../support/enginelockholder.py"),
                      lockFile});
    ASSERT_TRUE(waitForLine(lockHolder, "held"));

    // The next opening, in a program of its own, as the program opens an archive.
    QProcess opener;
    opener.start(QStringLiteral(ENCRYPTION_WORKER), {folder(), archive(), QString(), QString(),
                                                     QStringLiteral("0"), QStringLiteral("0")});
    QElapsedTimer clock;
    clock.start();
    const bool answered = opener.waitForFinished(60000);
    const qint64 waited = clock.elapsed();
    ::kill(pid_t(lockHolder.processId()), SIGKILL);
    lockHolder.waitForFinished(10000);
    if (!answered) {
        ::kill(pid_t(opener.processId()), SIGKILL);
        opener.waitForFinished(10000);
    }
    ASSERT_TRUE(answered) << "the opening hung in the engine";
    EXPECT_LT(waited, (ArchiveConnection::kEmbeddedOpenSeconds + 15) * 1000);
    EXPECT_EQ(opener.exitCode(), 1);
    const QString told = QString::fromLocal8Bit(opener.readAllStandardError());
    EXPECT_TRUE(told.startsWith(QStringLiteral("L'archivio non si apre"))) << told.toStdString();

    // With every program involved closed, the next one opens the archive.
    ASSERT_NO_THROW(dm->connectArchive(archive()));
    EXPECT_EQ(firstRow(archive(), QStringLiteral("SELECT COUNT(*) FROM TPNOTA WHERE ID > 0")),
              QVariantList{qlonglong(kRows)});
}
