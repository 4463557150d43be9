#include "store/settings.h"

#include <QDir>
#include <QFile>

namespace {

struct Default
{
    const char *key;
    const char *value;
};

// The shipped defaults. The administrator and mail passwords are settings (not
// constants in the code) so an installation can change them.
const Default kDefaults[] = {
    {"Version", "1.0.1"},
    {"Firebird/User", "SYSDBA"},
    {"Firebird/AdminPassword", "tallowfin"},
    {"Password/Initial", "9172"},
    {"Maker/WebSite", "https://www.taccuro.it"},
    {"Maker/Email", "info@taccuro.it"},
    {"Smtp/Host", "localhost"},
    {"Smtp/Port", "25"},
    {"Smtp/User", ""},
    {"Smtp/Password", "quillbed"},
    {"Smtp/Sender", "Invio_prima_nota"},
    {"Update/Server", "https://aggiornamenti.taccuro.it"},
    {"Update/ProgramId", "6"},
    {"Update/MaxBannerBytes", "4194304"},
    {"Net/ConnectTimeout", "5"},
    {"Net/TransferTimeout", "10"},
    {"Smtp/Timeout", "60"},
    {"Smtp/DataEndTimeout", "600"},
    {"Smtp/VerifyTls", "true"},
    {"Firebird/ConnectTimeout", "15"},
    {"Firebird/CallTimeout", "20"},
    {"Smtp/RequireTls", "auto"},
    {"Smtp/ImplicitTls", "auto"},
    {"Backup/Enabled", "true"},
    {"Backup/Folder", ""},
    {"Backup/Daily", "7"},
    {"Backup/Weekly", "4"},
    {"Backup/Monthly", "12"},
    // The file pickers' folder: empty until a file is first picked (the documents).
    {"Files/LastFolder", ""},
    // Documents attached to entries and due dates: the largest one (megabytes) and
    // the archive's total past which adding one warns first.
    {"Attachments/MaxSizeMB", "20"},
    {"Attachments/ArchiveWarningMB", "2048"},
    // Most mail servers take messages of 20 to 25 MB; Base64 adds a third.
    {"Attachments/MailMaxMB", "15"},
};

QString defaultOf(const QString &key)
{
    for (const Default &d : kDefaults)
        if (key == QLatin1String(d.key))
            return QString::fromUtf8(d.value);
    return QString();
}

} // namespace

Settings::Settings(const QString &programFolder)
    : m_settings(QDir(programFolder).filePath(QStringLiteral("taccuro.ini")), QSettings::IniFormat)
{
}

void Settings::writeDefaults()
{
    for (const Default &d : kDefaults)
        if (!m_settings.contains(QLatin1String(d.key)))
            m_settings.setValue(QLatin1String(d.key), QString::fromUtf8(d.value));
    sync();
}

void Settings::sync()
{
    m_settings.sync();
    // The file holds the engine's and the mail server's passwords: its owner's only.
    // Set after every write, since the settings are saved through a new file.
    QFile::setPermissions(m_settings.fileName(), QFile::ReadOwner | QFile::WriteOwner);
}

QVariant Settings::value(const QString &key) const
{
    return m_settings.value(key, defaultOf(key));
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    sync();
}

QString Settings::version() const
{
    return m_settings.value(QStringLiteral("Version")).toString();
}
QString Settings::adminUser() const
{
    return value(QStringLiteral("Firebird/User")).toString();
}
QString Settings::adminPassword() const
{
    return value(QStringLiteral("Firebird/AdminPassword")).toString();
}
QString Settings::initialPassword() const
{
    return value(QStringLiteral("Password/Initial")).toString();
}
QString Settings::makerWebSite() const
{
    return value(QStringLiteral("Maker/WebSite")).toString();
}
QString Settings::makerEmail() const
{
    return value(QStringLiteral("Maker/Email")).toString();
}
QString Settings::smtpHost() const
{
    return value(QStringLiteral("Smtp/Host")).toString();
}
int Settings::smtpPort() const
{
    return value(QStringLiteral("Smtp/Port")).toInt();
}
QString Settings::smtpUser() const
{
    return value(QStringLiteral("Smtp/User")).toString();
}
QString Settings::smtpPassword() const
{
    return value(QStringLiteral("Smtp/Password")).toString();
}
QString Settings::smtpSender() const
{
    return value(QStringLiteral("Smtp/Sender")).toString();
}
QString Settings::updateServer() const
{
    return value(QStringLiteral("Update/Server")).toString();
}
QString Settings::programId() const
{
    return value(QStringLiteral("Update/ProgramId")).toString();
}

namespace {

// A positive number of seconds as milliseconds; anything else gives the default.
long secondsAsMs(const QVariant &value, const QString &fallback)
{
    bool ok = false;
    const double seconds = value.toString().trimmed().toDouble(&ok);
    if (!ok || !(seconds > 0) || seconds > 24 * 3600)
        return long(fallback.toDouble() * 1000);
    return qMax(1L, long(seconds * 1000));
}

} // namespace

long Settings::connectTimeoutMs() const
{
    const QString key = QStringLiteral("Net/ConnectTimeout");
    return secondsAsMs(value(key), defaultOf(key));
}
long Settings::transferTimeoutMs() const
{
    const QString key = QStringLiteral("Net/TransferTimeout");
    return secondsAsMs(value(key), defaultOf(key));
}
long Settings::smtpTimeoutMs() const
{
    const QString key = QStringLiteral("Smtp/Timeout");
    return secondsAsMs(value(key), defaultOf(key));
}
long Settings::smtpDataEndTimeoutMs() const
{
    const QString key = QStringLiteral("Smtp/DataEndTimeout");
    return qMax(secondsAsMs(value(key), defaultOf(key)), smtpTimeoutMs());
}
long Settings::archiveCallTimeoutMs() const
{
    const QString key = QStringLiteral("Firebird/CallTimeout");
    return secondsAsMs(value(key), defaultOf(key));
}
long Settings::archiveConnectTimeoutMs() const
{
    const QString key = QStringLiteral("Firebird/ConnectTimeout");
    return secondsAsMs(value(key), defaultOf(key));
}
namespace {

// "true"/"1"/"yes" and "false"/"0"/"no"; anything else (the shipped "auto") gives
// `automatic`.
bool switchOr(const QVariant &value, bool automatic)
{
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no"))
        return false;
    return automatic;
}

} // namespace

bool Settings::smtpRequireTls() const
{
    // A login must never travel in the clear because a server (or anyone between)
    // left STARTTLS out of its answer.
    return switchOr(value(QStringLiteral("Smtp/RequireTls")), !smtpUser().isEmpty());
}
bool Settings::smtpImplicitTls() const
{
    // Port 465 is SMTP over TLS from the first byte.
    return switchOr(value(QStringLiteral("Smtp/ImplicitTls")), smtpPort() == 465);
}
bool Settings::smtpVerifyTls() const
{
    const QString text = value(QStringLiteral("Smtp/VerifyTls")).toString().trimmed().toLower();
    // Only an explicit "no" turns verification off.
    return !(text == QLatin1String("false") || text == QLatin1String("0") ||
             text == QLatin1String("no"));
}
qint64 Settings::maxBannerBytes() const
{
    const QString key = QStringLiteral("Update/MaxBannerBytes");
    bool ok = false;
    const qint64 bytes = value(key).toString().trimmed().toLongLong(&ok);
    return ok && bytes > 0 ? bytes : defaultOf(key).toLongLong();
}

qint64 Settings::attachmentLimitBytes() const
{
    const QString key = QStringLiteral("Attachments/MaxSizeMB");
    bool ok = false;
    const double mb =
        value(key).toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return qint64((ok && mb > 0 ? mb : defaultOf(key).toDouble()) * 1024 * 1024);
}

qint64 Settings::attachmentArchiveWarningBytes() const
{
    const QString key = QStringLiteral("Attachments/ArchiveWarningMB");
    bool ok = false;
    const qint64 mb = value(key).toString().trimmed().toLongLong(&ok);
    return (ok && mb > 0 ? mb : defaultOf(key).toLongLong()) * 1024 * 1024;
}

qint64 Settings::attachmentMailLimitBytes() const
{
    const QString key = QStringLiteral("Attachments/MailMaxMB");
    bool ok = false;
    const qint64 mb = value(key).toString().trimmed().toLongLong(&ok);
    return (ok && mb > 0 ? mb : defaultOf(key).toLongLong()) * 1024 * 1024;
}

bool Settings::backupEnabled() const
{
    // Only an explicit "no" turns the backups off.
    return switchOr(value(QStringLiteral("Backup/Enabled")), true);
}
QString Settings::backupFolder(const QString &programFolder) const
{
    const QString named = value(QStringLiteral("Backup/Folder")).toString().trimmed();
    if (named.isEmpty())
        return QDir(programFolder).filePath(QStringLiteral("Backup"));
    return QDir::cleanPath(QDir(programFolder).absoluteFilePath(named));
}
bool Settings::backupFolderNamed() const
{
    return !value(QStringLiteral("Backup/Folder")).toString().trimmed().isEmpty();
}
int Settings::backupsKept(const QString &key) const
{
    bool ok = false;
    const int n = value(key).toString().trimmed().toInt(&ok);
    // 0 keeps none of that kind; a number that cannot be one gives the default.
    return ok && n >= 0 && n <= 1000 ? n : defaultOf(key).toInt();
}
