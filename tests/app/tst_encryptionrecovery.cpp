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
