/*
 * Runs a real archive through encryption, decryption, refused passwords and deliberate damage, and
 * checks both what a session can read and which bytes lie on disk. SetUp plants known rows, and
 * the tests then look for those same texts and that amount in the raw file, in the output of the
 * engine's tools and through a connection. The helpers that connect also disconnect before they
 * return, so each step starts from a closed archive and the file can be read from disk between
 * steps. Comparing hashes or whole contents before and after a failed attempt shows that a refusal
 * wrote nothing. The last test needs no archive: it checks the text form of a password change
 * intent in memory.
 */
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/archivekeyring.h"
#include "store/dberror.h"
#include "store/errorlog.h"
#include "store/passwordchangeintent.h"
#include "store/query.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/printers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstring>

namespace {

const QString kPassword = QStringLiteral("Cassa2024!");
// These two texts are plain ASCII, so their Latin-1 bytes can be searched for directly in the raw
// file.
const QString kEntry = QStringLiteral("Fattura Bianchi Zeta");
const QString kContact = QStringLiteral("Quintiliano Rossetti");
constexpr double kAmount = 98765.43;

// A file that cannot be opened gives an empty array, in which a search for a text finds nothing.
// The absence checks therefore count only next to checks that do find something.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Comparing the hex digest keeps a failed check readable, where comparing whole files would print
// the entire archive.
QByteArray hashOf(const QString &path)
{
    return QCryptographicHash::hash(bytesOf(path), QCryptographicHash::Sha256).toHex();
}

// The amount as it lies in memory, eight bytes in the machine's own order. The first test asserts
// that the unencrypted file contains this very sequence before it relies on its absence.
QByteArray amountBytes()
{
    QByteArray bytes(sizeof kAmount, '\0');
    std::memcpy(bytes.data(), &kAmount, sizeof kAmount);
    return bytes;
}

// What the engine's own tools say about the file, with the environment given.
struct ToolRun
{
    // Stays -1 when the tool could not be started or did not end in time, so such a run can't pass
    // for a success with empty output.
    int exitCode = -1;
    QString output;
};

ToolRun runTool(const QString &program, const QStringList &args, const QByteArray &input,
                const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    // Error messages and results arrive in one text, so a test can look for a refusal and for
    // leaked rows in the same output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    // End of input tells a tool that reads commands from standard input to finish; without it the
    // wait below would run to its limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to be gone, since a QProcess must not be destroyed while
        // its program still runs.
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

// Both tables are queried in one run, so the output shows the planted texts of the journal and of
// the contacts, or the errors given in their place.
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
    // The rows go in while the archive is still unencrypted, so each test starts from a file where
    // they can be found as clear bytes.
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        exec(archive(),
             QStringLiteral("INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, CASSAAVERE, TIPO) "
                            "VALUES (?, DATE '2024-03-05', ?, ?, 'C')"),
             {4242, kEntry, kAmount});
        exec(archive(), QStringLiteral("INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (?, ?)"),
             {77, kContact});
    }
    // Expects an unencrypted archive. The work is started and then waited for, because
    // disconnecting or reading the file earlier could catch it half converted.
    void encrypt(const QString &password = kPassword)
    {
        dm->connectArchive(archive(), password);
        ArchiveEncryption encryption(*dm->Database);
        encryption.startEncrypting(password.toLatin1());
        encryption.waitUntilDone();
        ASSERT_TRUE(encryption.state().encrypted);
        dm->Database->disconnect();
    }
    // The password serves only to open the archive; startDecrypting itself takes none.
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
        // An ASSERT, because the queries below mean nothing without a connection.
        ASSERT_NO_THROW(dm->connectArchive(archive(), password));
        EXPECT_EQ(firstRow(archive(), QStringLiteral("SELECT DESCRIZIONE, CASSAAVERE FROM TPNOTA "
                                                     "WHERE ID = 4242")),
                  (QVariantList{kEntry, kAmount}));
        EXPECT_EQ(firstRow(archive(), QStringLiteral("SELECT DENOMINAZIONE FROM TRUBRICA "
                                                     "WHERE ID = 77")),
                  QVariantList{kContact});
        dm->Database->disconnect();
    }
    // Gives the reason for which the archive refused the password. Any other exception passes
    // through and fails the test.
    static ArchiveKeyError::Kind refusal(TDM &dm, const QString &path, const QString &password)
    {
        try {
            dm.connectArchive(path, password);
        } catch (const ArchiveKeyError &e) {
            return e.kind();
        }
        ADD_FAILURE() << "the archive opened with \"" << password.toStdString() << "\"";
        dm.Database->disconnect();
        // Only there to return a value: the failure is already recorded, so the test fails even
        // where PasswordNeeded is the expected kind.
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
    // Shows that the tool, the user and the query work on this archive, so that the same call
    // failing later can be put down to the encryption.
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
        // The refusal must speak of encryption; a tool that failed for another reason, such as a
        // missing file, would also print none of the texts.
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
    // No password at all is told apart from a wrong one. The near misses lack the last character
    // or differ in the case of the first letter, so a shortened or case-blind comparison would be
    // caught.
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
        // A refused attempt must leave no half-open connection behind, as the next case connects
        // through the same object.
        EXPECT_FALSE(dm->Database->isConnected());
    }
    // Taken after all the refusals, so a write by any of them would show here.
    EXPECT_EQ(hashOf(archive()), before);
    expectRowsWith(kPassword);
}

TEST_F(ArchiveEncryptionTest, ReKeyingRefusesTheOldPasswordAndDecryptingNeedsNone)
{
    encrypt();
    const QString fresh = QStringLiteral("Nuova-Chiave-7");
    // The password is changed by going through the unencrypted state: open with the old one,
    // decrypt, then encrypt again with the new one.
    decrypt(kPassword);
    encrypt(fresh);
    EXPECT_EQ(refusal(*dm, archive(), kPassword), ArchiveKeyError::WrongPassword);
    expectRowsWith(fresh);
    EXPECT_FALSE(bytesOf(archive()).contains(kEntry.toLatin1()));

    decrypt(fresh);
    EXPECT_FALSE(ArchiveEncryption::fileState(archive()).encrypted);
    // Once decrypted, the archive opens with no password, and the rows have survived two full
    // rounds.
    expectRowsWith(QString());
    EXPECT_TRUE(bytesOf(archive()).contains(kEntry.toLatin1()));
    const ToolRun check = runTool(QStringLiteral("gfix"),
                                  {QStringLiteral("-v"), QStringLiteral("-full"),
                                   QStringLiteral("-user"), QStringLiteral("SYSDBA"), archive()},
                                  {}, QProcessEnvironment::systemEnvironment());
    // Both checks are needed: a tool that never ran also has empty output, but its exit code is
    // -1.
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_TRUE(check.output.trimmed().isEmpty()) << check.output.toStdString();
}

TEST_F(ArchiveEncryptionTest, DamagedOrForeignFilesGiveAClearMessageAndStayAsTheyWere)
{
    encrypt();
    const QByteArray sealed = bytesOf(archive());
    // Offset in the file where the name of the encryption plugin begins. Twelve bytes are replaced
    // by twelve ("AltroCifrari"), so the file keeps its size and everything after the name stays
    // in place.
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
        QFile file(archive());
        // Overwrites the archive under its own path with bytes derived from the sealed copy, so
        // the second case does not inherit the damage of the first.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        try {
            dm->connectArchive(archive(), kPassword);
            ADD_FAILURE() << c.what << ": the archive opened";
            dm->Database->disconnect();
        } catch (const ArchiveKeyError &e) {
            // Damage must not be presented as a password problem, which would send the user
            // looking for another password.
            ADD_FAILURE() << c.what << ": taken for a wrong password";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(c.message))
                << c.what << ": " << e.message().toStdString();
        }
        EXPECT_EQ(bytesOf(archive()), c.bytes) << c.what;
    }
}

// A page of an encrypted archive changed on disk (bytes flipped, or its write counter,
// which is part of the tweak) deciphers to noise. The archive still opens; reading the
// journal says in Italian that the archive is damaged and where the backups are, and
// the same goes into taccuro.log.
TEST_F(ArchiveEncryptionTest, ADamagedEncryptedPageIsReportedAsADamagedArchive)
{
    // Adds 3000 rows with IDs 10000 to 12999, enough for the journal to spread over several data
    // pages.
    exec(archive(), QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                                   "WHILE (I < 3000) DO BEGIN "
                                   "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, TIPO) VALUES "
                                   "(:I + 10000, DATE '2024-01-01', 'Riga ' || :I, 'C'); "
                                   "I = I + 1; END END"));
    const int relation =
        firstRow(archive(), QStringLiteral("SELECT RDB$RELATION_ID FROM RDB$RELATIONS "
                                           "WHERE RDB$RELATION_NAME = 'TPNOTA'"))
            .value(0)
            .toInt();
    // The journal's data pages, found while the file is plain: page type 5, the
    // relation at byte 20 (the page header stays in clear once encrypted).
    constexpr int kPage = 8192;
    const QByteArray plain = bytesOf(archive());
    QList<int> journalPages;
    // Starts at 1 to leave out page 0, the database header, which has to stay intact for the
    // archive to open.
    for (int page = 1; page * kPage < plain.size(); ++page) {
        const char *p = plain.constData() + qsizetype(page) * kPage;
        // Puts the 16-bit number together from its low and high byte: 0x80 and 0x01 give 0x0180,
        // or 384. The quint8 casts matter where char is signed, since 0x80 would otherwise count
        // as -128 and spoil the result.
        if (p[0] == 5 && quint16(quint8(p[20]) | (quint8(p[21]) << 8)) == relation)
            journalPages << page;
    }
    // Guards the search itself: with no pages found, nothing would be damaged below.
    ASSERT_GE(journalPages.size(), 3);
    encrypt();
    const QByteArray sealed = bytesOf(archive());

    // XOR changes the byte whatever its value. The first case hits the middle of the page, offset
    // 4096; the second flips the lowest bit of byte 4, so a 6 there becomes 7.
    const struct
    {
        const char *what;
        int at;     // the byte changed in each journal page
        char xorBy; // and how
    } cases[] = {
        {"bytes flipped", kPage / 2, char(0x5A)},
        {"write counter changed", 4, char(0x01)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy per case, so each kind of damage is tested alone.
        QByteArray damaged = sealed;
        // Page 3 with offset 4096, for example, changes the byte at 3 * 8192 + 4096 = 28672.
        for (const int page : journalPages)
            damaged[qsizetype(page) * kPage + c.at] =
                char(damaged[qsizetype(page) * kPage + c.at] ^ c.xorBy);
        // Each case gets a file name of its own, ending in 4096 or 4, so the log check further
        // down can tell which archive was reported.
        const QString path =
            QFileInfo(archive()).path() + QStringLiteral("/Danneggiato %1.TCRDB").arg(c.at);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();
        // Removes what was logged earlier, so the text found below must come from this case.
        QFile::remove(ErrorLog(folder()).fileName());

        ASSERT_NO_THROW(dm->connectArchive(path, kPassword)) << "it opens as before";
        try {
            Query q(*dm->TSDatabase, QStringLiteral("SELECT DESCRIZIONE FROM TPNOTA ORDER BY ID"));
            q.execute();
            // The rows themselves don't matter; fetching them to the end makes the engine read the
            // damaged pages.
            while (q.next()) {
            }
            ADD_FAILURE() << "the journal was read";
        } catch (const ArchiveDamagedError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("L'archivio è danneggiato")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"Gestione Archivi\"")));
            EXPECT_TRUE(e.message().contains(QStringLiteral("cartella Backup")));
        } catch (const DbError &e) {
            ADD_FAILURE() << "not told as damage: " << e.message().toStdString();
        }
        // The message must reach the log as well as the exception, together with the path of the
        // archive concerned.
        QFile log(ErrorLog(folder()).fileName());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "nothing in taccuro.log";
        const QString logged = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(logged.contains(QStringLiteral("L'archivio è danneggiato")))
            << logged.toStdString();
        EXPECT_TRUE(logged.contains(path)) << logged.toStdString();
        try {
            dm->Database->disconnect();
        } catch (const DbError &) {
            // The engine may refuse even the detach of an archive it found damaged.
        }
    }
}

// The file a password change leaves beside the archive reads back as written, and any
// other text (cut, changed, a key name that is none of ours) counts as no intent.
TEST(PasswordChangeIntentFile, ReadsBackWhatItWroteAndNothingElse)
{
    PasswordChangeIntent intent;
    intent.encrypt = true;
    intent.salt = ArchiveKey::randomSalt();
    intent.check = {1, 2, 3, 4, 5, 6};
    ArchiveKey::Key key{};
    intent.oldKeyName = ArchiveKey::makeName(ArchiveKey::randomSalt(), key);
    intent.wrappedOldKey.assign(72, 0x42);
    const QByteArray text = intent.toText();
    const auto back = PasswordChangeIntent::fromText(text);
    ASSERT_TRUE(back.has_value());
    // Comparing the texts covers whatever toText writes, including the fields not compared one by
    // one below.
    EXPECT_EQ(back->toText(), text);
    EXPECT_EQ(back->salt, intent.salt);
    EXPECT_EQ(back->oldKeyName, intent.oldKeyName);

    // In order: the end cut off, a flag that is neither 0 nor 1, an unknown key name, a line
    // broken in the middle, the whole text twice, and nothing at all. Each must be rejected
    // outright, with no partly filled intent returned.
    const QByteArray broken[] = {
        text.left(text.size() - 2),
        QByteArray(text).replace("encrypt=1", "encrypt=2"),
        QByteArray(text).replace(QByteArray::fromStdString(intent.oldKeyName), "Altra"),
        QByteArray(text).replace("oldkey=", "oldkey=\nx"),
        QByteArray(text) + text,
        QByteArray(),
    };
    for (const QByteArray &b : broken)
        EXPECT_FALSE(PasswordChangeIntent::fromText(b).has_value()) << b.toStdString();
}
