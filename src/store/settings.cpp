#include "store/settings.h"

#include <QDir>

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
    {"Update/Server", "http://aggiornamenti.taccuro.it"},
    {"Update/ProgramId", "6"},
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
    m_settings.sync();
}

QVariant Settings::value(const QString &key) const
{
    return m_settings.value(key, defaultOf(key));
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    m_settings.sync();
}

QString Settings::version() const { return m_settings.value(QStringLiteral("Version")).toString(); }
QString Settings::adminUser() const { return value(QStringLiteral("Firebird/User")).toString(); }
QString Settings::adminPassword() const
{
    return value(QStringLiteral("Firebird/AdminPassword")).toString();
}
QString Settings::initialPassword() const
{
    return value(QStringLiteral("Password/Initial")).toString();
}
QString Settings::makerWebSite() const { return value(QStringLiteral("Maker/WebSite")).toString(); }
QString Settings::makerEmail() const { return value(QStringLiteral("Maker/Email")).toString(); }
QString Settings::smtpHost() const { return value(QStringLiteral("Smtp/Host")).toString(); }
int Settings::smtpPort() const { return value(QStringLiteral("Smtp/Port")).toInt(); }
QString Settings::smtpUser() const { return value(QStringLiteral("Smtp/User")).toString(); }
QString Settings::smtpPassword() const { return value(QStringLiteral("Smtp/Password")).toString(); }
QString Settings::smtpSender() const { return value(QStringLiteral("Smtp/Sender")).toString(); }
QString Settings::updateServer() const { return value(QStringLiteral("Update/Server")).toString(); }
QString Settings::programId() const { return value(QStringLiteral("Update/ProgramId")).toString(); }
