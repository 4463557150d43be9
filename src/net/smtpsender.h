#pragma once

#include "net/netoptions.h"

#include <QList>
#include <QString>

#include <functional>

// A further file of a mail, after its first.
struct MailFile
{
    QString path;
    QString name;
    QString type = QStringLiteral("application/octet-stream");
};

// One mail with a text body and one file attached (or more), as a multipart/mixed
// message.
struct MailMessage
{
    QString from;
    QString to;
    QString subject;
    QString body;           // plain text; lines separated by "\n"
    QString attachmentPath; // the file to attach
    QString attachmentName; // its name in the message
    QString attachmentType = QStringLiteral("application/octet-stream");
    QList<MailFile> moreFiles; // attached after the first, in this order
};

// Where and as whom a mail is sent.
struct SmtpAccount
{
    QString host;
    int port = 25;
    QString user;     // empty: no authentication
    QString password; // used only with a user
};

// Sends a mail over SMTP through libcurl, blocking: EHLO, STARTTLS when the server
// offers it (required by the options' requireTls, or TLS from the first byte with
// implicitTls), AUTH LOGIN when a user is set, then the message with its attachment
// in Base64. It succeeds exactly when the server accepted the message.
class SmtpSender final
{
public:
    struct Result
    {
        bool ok = false;
        bool cancelled = false; // stopped by the Cancelled function
        // What went wrong, in Italian, with the server's last refusal in its words.
        QString error;
    };
    // Bytes of the message sent so far and the whole message size (0 when unknown).
    // Called on the sending thread.
    using Progress = std::function<void(qint64 sent, qint64 total)>;
    // Asked on the sending thread at least once a second; true stops the send.
    using Cancelled = std::function<bool()>;
    // Told on the sending thread when the whole message is out and the server's
    // answer to its end is awaited (true), and when that answer came (false).
    using Waiting = std::function<void(bool waiting)>;

    SmtpSender(SmtpAccount account, const NetOptions &options);

    Result send(const MailMessage &message, const Progress &progress = {},
                const Cancelled &cancelled = {}, const Waiting &waiting = {});

private:
    SmtpAccount m_account;
    NetOptions m_options;
};
