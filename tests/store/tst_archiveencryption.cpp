/*
 * Puts known texts and a known amount into a real archive, then checks encryption from two sides:
 * the raw bytes of the file, and what connections and the engine's command-line tools can read.
 * Each test starts from a plain archive holding the same two rows and moves it on with encrypt()
 * and decrypt(), which open the archive, wait for the work to end and disconnect. Byte comparisons
 * around refused openings show that a failed attempt writes nothing.
 */
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/archivekeyring.h"
#include "store/dberror.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/printers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstring>

namespace {

const QString kPassword = QStringLiteral("Cassa2024!");
const QString kEntry = QStringLiteral("Fattura Bianchi Zeta");
const QString kContact = QStringLiteral("Quintiliano Rossetti");
constexpr double kAmount = 98765.43;

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray hashOf(const QString &path)
{
    return QCryptographicHash::hash(bytesOf(path), QCryptographicHash::Sha256).toHex();
}

// The amount as the eight bytes a double occupies in memory, so that it can be searched for in the
// file just like the texts.
QByteArray amountBytes()
{
    QByteArray bytes(sizeof kAmount, '\0');
    std::memcpy(bytes.data(), &kAmount, sizeof kAmount);
    return bytes;
}

// What the engine's own tools say about the file, with the environment given.
struct ToolRun
{
    // Stays -1 when the tool does not start or is killed after its time limit, so a check for 0
    // fails in those cases too.
    int exitCode = -1;
    QString output;
};

ToolRun runTool(const QString &program, const QStringList &args, const QByteArray &input,
                const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    // Error messages land in the same text as the rows, so one search covers both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    // End of input makes a tool that reads statements from standard input finish instead of
    // waiting for more.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to end before its QProcess object is destroyed.
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

ToolRun isqlSelect(const QString &path, const QProcessEnvironment &env)
{
    return runTool(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), path},
                   "SELECT DESCRIZIONE FROM TPNOTA;\nSELECT DENOMINAZIONE FROM TRUBRICA;\n", env);
}

} // namespace

// Encryption at rest on real archives with the real engine and the project's plugin.
class ArchiveEncryptionTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because both inserts need its archive; they run while the
        // file is still plain.
        ArchiveFixture::SetUp();
        exec(archive(),
             QStringLiteral("INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, CASSAAVERE, TIPO) "
                            "VALUES (?, DATE '2024-03-05', ?, ?, 'C')"),
             {4242, kEntry, kAmount});
        exec(archive(), QStringLiteral("INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (?, ?)"),
             {77, kContact});
    }
    // The password is used twice: as text to connect, and as Latin-1 bytes to start the
    // encryption. The state is read only after waitUntilDone(), and the final disconnect leaves
    // the file closed for the byte reads and tools that follow.
    void encrypt(const QString &password = kPassword)
    {
        dm->connectArchive(archive(), password);
        ArchiveEncryption encryption(*dm->Database);
        encryption.startEncrypting(password.toLatin1());
        encryption.waitUntilDone();
        ASSERT_TRUE(encryption.state().encrypted);
        dm->Database->disconnect();
    }
    // The password serves only to open the encrypted archive; startDecrypting() takes none.
    void decrypt(const QString &password)
    {
        dm->connectArchive(archive(), password);
        ArchiveEncryption encryption(*dm->Database);
        encryption.startDecrypting();
        encryption.waitUntilDone();
        ASSERT_FALSE(encryption.state().encrypted);
        dm->Database->disconnect();
    }
    // The rows a session would read, once connected with this password.
    void expectRowsWith(const QString &password)
    {
        // A refused connection ends this helper here, so the reads and the disconnect run only on
        // an open archive. A null password stands for connecting without one.
        ASSERT_NO_THROW(dm->connectArchive(archive(), password));
        EXPECT_EQ(firstRow(archive(), QStringLiteral("SELECT DESCRIZIONE, CASSAAVERE FROM TPNOTA "
                                                     "WHERE ID = 4242")),
                  (QVariantList{kEntry, kAmount}));
        EXPECT_EQ(firstRow(archive(), QStringLiteral("SELECT DENOMINAZIONE FROM TRUBRICA "
                                                     "WHERE ID = 77")),
                  QVariantList{kContact});
        dm->Database->disconnect();
    }
    // Returns why the connection was refused. If the archive opens after all, the recorded failure
    // fails the test whatever is returned, even where the caller expects PasswordNeeded, and the
    // disconnect lets the next attempt start from a closed connection.
    static ArchiveKeyError::Kind refusal(TDM &dm, const QString &path, const QString &password)
    {
        try {
            dm.connectArchive(path, password);
        } catch (const ArchiveKeyError &e) {
            return e.kind();
        }
        ADD_FAILURE() << "the archive opened with \"" << password.toStdString() << "\"";
        dm.Database->disconnect();
        return ArchiveKeyError::PasswordNeeded;
    }
};

TEST_F(ArchiveEncryptionTest, EncryptedFileHoldsNoKnownTextAndOpensOnlyWithThePassword)
{
    const QByteArray plain = bytesOf(archive());
    // The probe sees the texts while the file is plain, so their absence later counts.
    ASSERT_TRUE(plain.contains(kEntry.toLatin1()));
    ASSERT_TRUE(plain.contains(kContact.toLatin1()));
    ASSERT_TRUE(plain.contains(amountBytes()));
    const QProcessEnvironment ours = QProcessEnvironment::systemEnvironment();
    // The same query finds the entry in the plain file, so its absence later is due to the
    // encryption and not to the command.
    ASSERT_TRUE(isqlSelect(archive(), ours).output.contains(kEntry));

    encrypt();
    EXPECT_TRUE(ArchiveEncryption::fileState(archive()).ours());
    const QByteArray sealed = bytesOf(archive());
    EXPECT_FALSE(sealed.contains(kEntry.toLatin1()));
    EXPECT_FALSE(sealed.contains(kContact.toLatin1()));
    EXPECT_FALSE(sealed.contains(amountBytes()));

    // isql-fb without a key reads no table: neither with the program's plugins nor
    // with the system's configuration alone.
    QProcessEnvironment system = ours;
    system.remove(QStringLiteral("FIREBIRD"));
    const QByteArray before = hashOf(archive());
    for (const QProcessEnvironment &env : {ours, system}) {
        const ToolRun run = isqlSelect(archive(), env);
        EXPECT_FALSE(run.output.contains(kEntry)) << run.output.toStdString();
        EXPECT_FALSE(run.output.contains(kContact)) << run.output.toStdString();
        // Empty output would satisfy the two checks above, and runTool() returns just that when
        // the tool fails to start. Requiring "crypt" shows that the engine answered and refused
        // because of the encryption.
        EXPECT_TRUE(run.output.contains(QStringLiteral("crypt"), Qt::CaseInsensitive))
            << run.output.toStdString();
    }
    EXPECT_EQ(hashOf(archive()), before);

    expectRowsWith(kPassword);
}

TEST_F(ArchiveEncryptionTest, WrongOrMissingPasswordIsRefusedAndTheFileStaysByteIdentical)
{
    encrypt();
    const QByteArray before = hashOf(archive());
    // One missing password, two near misses (the final "!" left out, the first letter in lower
    // case) and one unrelated text. The near misses show that neither a prefix nor a different
    // case is accepted.
    const struct
    {
        QString password;
        ArchiveKeyError::Kind kind;
    } cases[] = {
        {QString(), ArchiveKeyError::PasswordNeeded},
        {QStringLiteral("Cassa2024"), ArchiveKeyError::WrongPassword},
        {QStringLiteral("cassa2024!"), ArchiveKeyError::WrongPassword},
        {QStringLiteral("9172"), ArchiveKeyError::WrongPassword},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(refusal(*dm, archive(), c.password), c.kind) << c.password.toStdString();
        EXPECT_FALSE(dm->Database->isConnected());
    }
    EXPECT_EQ(hashOf(archive()), before);
    expectRowsWith(kPassword);
}

TEST_F(ArchiveEncryptionTest, ReKeyingRefusesTheOldPasswordAndDecryptingNeedsNone)
{
    encrypt();
    const QString fresh = QStringLiteral("Nuova-Chiave-7");
    // Changing the password goes through a plain file: decrypt with the old one, then encrypt with
    // the new one.
    decrypt(kPassword);
    encrypt(fresh);
    EXPECT_EQ(refusal(*dm, archive(), kPassword), ArchiveKeyError::WrongPassword);
    expectRowsWith(fresh);
    EXPECT_FALSE(bytesOf(archive()).contains(kEntry.toLatin1()));

    decrypt(fresh);
    EXPECT_FALSE(ArchiveEncryption::fileState(archive()).encrypted);
    // No password is given here: once decrypted, the archive opens like one that was never
    // encrypted.
    expectRowsWith(QString());
    EXPECT_TRUE(bytesOf(archive()).contains(kEntry.toLatin1()));
    // gfix validates the whole database and prints only what it finds wrong, so a sound file means
    // exit code 0 and no output.
    const ToolRun check = runTool(QStringLiteral("gfix"),
                                  {QStringLiteral("-v"), QStringLiteral("-full"),
                                   QStringLiteral("-user"), QStringLiteral("SYSDBA"), archive()},
                                  {}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_TRUE(check.output.trimmed().isEmpty()) << check.output.toStdString();
}

TEST_F(ArchiveEncryptionTest, DamagedOrForeignFilesGiveAClearMessageAndStayAsTheyWere)
{
    encrypt();
    const QByteArray sealed = bytesOf(archive());
    // Offset in the file at which the plugin's name is overwritten. "AltroCifrario" has 13
    // letters, so it is cut to "AltroCifrari": 12 bytes replace 12, and the file keeps its size
    // and every later offset.
    const int headerPlugin = 88;
    const struct
    {
        const char *what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"truncated", sealed.left(sealed.size() / 2), QStringLiteral("File size")},
        {"foreign plugin",
         QByteArray(sealed).replace(headerPlugin, 12, QByteArrayLiteral("AltroCifrario").left(12)),
         QStringLiteral("non è quello di Taccuro")},
    };
    for (const auto &c : cases) {
        // Each case writes its complete image from memory, so damage does not add up from one case
        // to the next. Truncating matters for the shorter image, which would otherwise keep the
        // old tail.
        QFile file(archive());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        try {
            dm->connectArchive(archive(), kPassword);
            ADD_FAILURE() << c.what << ": the archive opened";
            dm->Database->disconnect();
        } catch (const ArchiveKeyError &e) {
            // This handler stands before the one for DbError so that a key error is reported as a
            // failure even if it is also a DbError.
            ADD_FAILURE() << c.what << ": taken for a wrong password";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(c.message))
                << c.what << ": " << e.message().toStdString();
        }
        EXPECT_EQ(bytesOf(archive()), c.bytes) << c.what;
    }
}
