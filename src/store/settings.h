#pragma once

#include <QSettings>
#include <QString>

// The program's settings file ("taccuro.ini" in the program folder). Every key has
// the default the program ships with; a key missing from the file reads as that
// default, so an old file keeps working after an upgrade.
class Settings final
{
public:
    explicit Settings(const QString &programFolder);

    QString fileName() const { return m_settings.fileName(); }
    // Writes every missing key with its default, so the user can find and edit it.
    void writeDefaults();

    // The installed version ("Version"); empty when the key is missing.
    QString version() const;
    QString adminUser() const;
    QString adminPassword() const;
    QString initialPassword() const;
    QString makerWebSite() const;
    QString makerEmail() const;
    QString smtpHost() const;
    int smtpPort() const;
    QString smtpUser() const;
    QString smtpPassword() const;
    QString smtpSender() const;
    QString updateServer() const;
    QString programId() const;
    // Network limits. Time-outs are kept in seconds in the file (fractions allowed);
    // a missing, zero or unreadable value reads as the default, never as "no limit".
    long connectTimeoutMs() const;  // "Net/ConnectTimeout"
    long transferTimeoutMs() const; // "Net/TransferTimeout", one HTTP request
    // "Smtp/Timeout": the mail's connect step and its longest wait for the server,
    // and the time the transfer may stall; never a bound on the whole transfer.
    long smtpTimeoutMs() const;
    // "Smtp/DataEndTimeout": the wait for the server's answer to the end of the
    // message, which a server may give only once it has handed the message on;
    // RFC 5321 (4.5.3.2) asks for ten minutes. Never shorter than Smtp/Timeout.
    long smtpDataEndTimeoutMs() const;
    bool smtpVerifyTls() const;   // "Smtp/VerifyTls"
    bool smtpRequireTls() const;  // "Smtp/RequireTls": auto is on when a user is set
    bool smtpImplicitTls() const; // "Smtp/ImplicitTls": auto is on for port 465
    // How long the opening of an archive on a server waits for the server to answer.
    long archiveConnectTimeoutMs() const; // "Firebird/ConnectTimeout"
    long archiveCallTimeoutMs() const;    // "Firebird/CallTimeout"
    qint64 maxBannerBytes() const;        // "Update/MaxBannerBytes"
    // The largest document an entry or due date takes ("Attachments/MaxSizeMB", 20 MB)
    // and the archive's total of documents past which adding one asks first
    // ("Attachments/ArchiveWarningMB").
    qint64 attachmentLimitBytes() const;
    qint64 attachmentArchiveWarningBytes() const;
    // The largest zip of documents a mail to the accountant takes ("Attachments/MailMaxMB").
    qint64 attachmentMailLimitBytes() const;
    // The backups made when an archive is closed: "Backup/Enabled"; the folder of
    // "Backup/Folder" (relative to the program folder), or "Backup" of the program
    // folder when it names none; how many of each kind are kept ("Backup/Daily",
    // "Backup/Weekly", "Backup/Monthly").
    bool backupEnabled() const;
    QString backupFolder(const QString &programFolder) const;
    bool backupFolderNamed() const;
    int backupsKept(const QString &key) const;

    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);

private:
    void sync();

    mutable QSettings m_settings;
};
