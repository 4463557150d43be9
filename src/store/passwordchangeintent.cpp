/*
 * Keeps a small text file beside the archive while its password is being changed, holding the new
 * key's salt and check value and, where there is an old key, its name and its bytes wrapped under
 * the new key. save() writes it, and load() reads it back through the strict parser fromText().
 * offerKeys() derives the new key from a password, proves it against the check value, then puts it
 * and the unwrapped old key in the keyring. Keys in plain form are wiped from the local buffers
 * once used.
 */
#include "store/passwordchangeintent.h"

#include "crypto/keywrap.h"
#include "store/archiveconnection.h"
#include "store/archivekeyring.h"
#include "store/dberror.h"
#include "store/safewrite.h"

#include <QFile>
#include <QList>

#include <algorithm>

namespace {

constexpr char kHeading[] = "Taccuro: cambio della password in corso";

template <typename Bytes> QByteArray base64Of(const Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size())).toBase64();
}

// The decoded length must be exactly N, so a short or long value is refused, and `out` is written
// only on success.
template <std::size_t N> bool decodeInto(const QByteArray &text, std::array<std::uint8_t, N> &out)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != int(N))
        return false;
    std::copy(decoded.decoded.begin(), decoded.decoded.end(), out.begin());
    return true;
}

} // namespace

QString PasswordChangeIntent::fileName(const QString &archivePath)
{
    return archivePath + QStringLiteral(".cambio-password");
}

QByteArray PasswordChangeIntent::toText() const
{
    // fromText() finds the values by position, so the order here and its `keys` array must change
    // together. Base64 as written here has no line breaks, so each value stays on its own line.
    QByteArray text = QByteArray(kHeading) + '\n';
    text += "encrypt=" + QByteArray(encrypt ? "1" : "0") + '\n';
    text += "salt=" + base64Of(salt) + '\n';
    text += "check=" + base64Of(check) + '\n';
    text += "oldkey=" + QByteArray::fromStdString(oldKeyName) + '\n';
    text += "wrapped=" + base64Of(wrappedOldKey) + '\n';
    return text;
}

std::optional<PasswordChangeIntent> PasswordChangeIntent::fromText(const QByteArray &text)
{
    // Small and of one shape: anything else is not ours.
    if (text.size() > 4096)
        return std::nullopt;
    const QList<QByteArray> lines = text.split('\n');
    // toText() ends six lines with a newline, so splitting gives seven parts, the last one empty.
    // A file cut short, with a line added or with CRLF endings fails here.
    if (lines.size() != 7 || lines[0] != kHeading || !lines[6].isEmpty())
        return std::nullopt;
    const char *const keys[] = {"encrypt=", "salt=", "check=", "oldkey=", "wrapped="};
    QByteArray values[5];
    for (int i = 0; i < 5; ++i) {
        if (!lines[i + 1].startsWith(keys[i]))
            return std::nullopt;
        values[i] = lines[i + 1].mid(int(qstrlen(keys[i])));
    }
    PasswordChangeIntent intent;
    if (values[0] != "0" && values[0] != "1")
        return std::nullopt;
    intent.encrypt = values[0] == "1";
    if (!decodeInto(values[1], intent.salt) || !decodeInto(values[2], intent.check))
        return std::nullopt;
    intent.oldKeyName = values[3].toStdString();
    // An empty name means there is no old key; any other must parse as a key name, since
    // offerKeys() later files the key under it.
    if (!intent.oldKeyName.empty() && !ArchiveKey::parseName(intent.oldKeyName))
        return std::nullopt;
    const auto wrapped =
        QByteArray::fromBase64Encoding(values[4], QByteArray::AbortOnBase64DecodingErrors);
    if (!wrapped)
        return std::nullopt;
    intent.wrappedOldKey.assign(wrapped.decoded.begin(), wrapped.decoded.end());
    // An old key comes with its wrapped bytes, and none without.
    if (intent.oldKeyName.empty() != intent.wrappedOldKey.empty())
        return std::nullopt;
    return intent;
}

void PasswordChangeIntent::save(const QString &archivePath) const
{
    // A failed write throws, so a caller that saves first does not go on to change the password
    // without the note on disk.
    const QString error =
        SafeWrite::writeFile(fileName(archivePath), toText(), SafeWrite::Access::OwnerOnly);
    if (!error.isEmpty())
        throw DbError(QStringLiteral("Impossibile annotare il cambio della password accanto "
                                     "all'archivio, che resta com'era: %1")
                          .arg(error));
}

std::optional<PasswordChangeIntent> PasswordChangeIntent::load(const QString &archivePath)
{
    QFile file(fileName(archivePath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads one byte more than fromText() accepts: a file of 5000 bytes arrives as 4097 and is
    // refused for its size, instead of being cut to 4096 and parsed as if whole. A missing file
    // and a malformed one give the same empty result.
    return fromText(file.read(4097));
}

void PasswordChangeIntent::remove(const QString &archivePath)
{
    QFile::remove(fileName(archivePath));
}

// Gives the key only when it matches the stored check value; a wrong password gives nothing, and
// the key derived from it is wiped first. The caller owns the key returned and has to wipe it, as
// offerKeys() does.
std::optional<ArchiveKey::Key> PasswordChangeIntent::newKeyFrom(const QByteArray &password) const
{
    ArchiveKey::Key key =
        ArchiveKey::derive(std::string_view(password.constData(), size_t(password.size())), salt);
    ArchiveKey::Name name;
    name.salt = salt;
    name.check = check;
    if (!ArchiveKey::matches(name, key)) {
        ArchiveKey::wipe(key.data(), key.size());
        return std::nullopt;
    }
    return key;
}

// True means that the password fits the note and the new key was offered, even if the old key did
// not unwrap. Server archives, a missing or unreadable note and a password that does not match all
// give false, with the keyring untouched.
bool PasswordChangeIntent::offerKeys(const QString &archivePath, const QByteArray &password)
{
    if (ArchiveConnection::namesServer(archivePath))
        return false;
    const std::optional<PasswordChangeIntent> intent = load(archivePath);
    if (!intent)
        return false;
    std::optional<ArchiveKey::Key> newKey = intent->newKeyFrom(password);
    if (!newKey)
        return false;
    ArchiveKeyring &keyring = ArchiveKeyring::instance();
    // The keyring takes the key as a string, which makes a second plain copy; it is wiped
    // separately from the array it came from.
    std::string held(newKey->begin(), newKey->end());
    keyring.remember(ArchiveKey::makeName(intent->salt, *newKey), held);
    ArchiveKey::wipe(held.data(), held.size());
    if (!intent->oldKeyName.empty()) {
        // A key that does not unwrap is refused later by its check value, like any other.
        if (std::optional<ArchiveKey::Key> oldKey =
                KeyWrap::unwrap(*newKey, intent->wrappedOldKey)) {
            held.assign(oldKey->begin(), oldKey->end());
            keyring.remember(intent->oldKeyName, held);
            ArchiveKey::wipe(held.data(), held.size());
            ArchiveKey::wipe(oldKey->data(), oldKey->size());
        }
    }
    // Wiped last because unwrapping the old key above still needs it.
    ArchiveKey::wipe(newKey->data(), newKey->size());
    return true;
}
