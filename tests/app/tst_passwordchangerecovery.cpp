#include "encryptionkills.h"

#include "crypto/passwordverifier.h"

namespace {

const QString kDone =
    QStringLiteral("è stato completato: l'archivio è cifrato con la nuova password");
const QString kBack = QStringLiteral("ha ancora la password di prima ed è cifrato con essa");

QString storedVerifier(const QString &path)
{
    return ArchiveFixture::firstRow(path, QStringLiteral("SELECT PSW FROM TIMPOSTAZIONI"))
        .value(0)
        .toString();
}

} // namespace

// A password change A -> B of an encrypted archive, the second program killed in each
// phase of the engine's work: the next opening with B finishes the change (encrypted
// with B, A refused), and the user is told; the archive never stays decrypted.
class PasswordChangeKilledTest : public EncryptionRecoveryTest,
                                 public ::testing::WithParamInterface<const char *>
{
};

TEST_P(PasswordChangeKilledTest, TheNewPasswordFinishesTheReKey)
{
    encrypt(kOld);
    ASSERT_NO_FATAL_FAILURE(killWorkerIn(kOld, kNew, true, QString::fromLatin1(GetParam())));
    EXPECT_TRUE(QFile::exists(PasswordChangeIntent::fileName(archive())));
    expectRecoveredWith(kNew, true, kDone, kOld);
}

INSTANTIATE_TEST_SUITE_P(Phases, PasswordChangeKilledTest,
                         ::testing::Values("1",   // decrypting out of the old key
                                           "1e",  // decrypted, nothing encrypted yet
                                           "2",   // encrypting into the new key
                                           "2e"), // encrypted, old verifier still stored
                         [](const auto &info) {
                             return std::string(info.param[1] ? "EndOfPhase" : "InPhase") +
                                    info.param[0];
                         });

// The user who types the old password after such a kill gets the archive back as it
// was, encrypted with the old password, and is told that the change did not happen.
TEST_F(EncryptionRecoveryTest, TheOldPasswordPutsTheArchiveBackEncrypted)
{
    encrypt(kOld);
    ASSERT_NO_FATAL_FAILURE(killWorkerIn(kOld, kNew, true, "1e"));
    ASSERT_FALSE(ArchiveEncryption::fileState(archive()).encrypted) << "left plain by the kill";
    expectRecoveredWith(kOld, true, kBack, kNew);
}

// The new verifier reaches the archive only once every page is encrypted with the new
// key: a copy taken while the engine works gives no fast check of the new password.
TEST_F(EncryptionRecoveryTest, TheNewVerifierWaitsForTheLastEncryptedPage)
{
    const QString newVerifier = QString::fromStdString(passwordVerifier(kNew.toStdString()));
    ASSERT_NO_FATAL_FAILURE(killWorkerIn(kOld, kNew, true, "1"));
    ASSERT_NO_THROW(dm->connectArchive(archive(), kNew));
    EXPECT_NE(storedVerifier(archive()), newVerifier);
    dm->Database->disconnect();
    expectRecoveredWith(kNew, true, kDone, kOld);
    ASSERT_NO_THROW(dm->connectArchive(archive(), kNew));
    EXPECT_EQ(storedVerifier(archive()), newVerifier);
}
