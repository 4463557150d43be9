#pragma once

#include "net/netoptions.h"

#include <QString>

#include <functional>

// One mail with a text body and one file attached, as a multipart/mixed message.
struct MailMessage
{
    QString from;
    QString to;
    QString subject;
    QString body;           // plain text; lines separated by "\n"
    QString attachmentPath; // the file to attach
    QString attachmentName; // its name in the message
    QString attachmentType = QStringLiteral("application/octet-stream");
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
// offers it (so a password never travels in the clear to such a server), AUTH LOGIN
// when a user is set, then the message with its attachment in Base64.
class SmtpSender final
{
public:
    struct Result
    {
        bool ok = false;
        // The library's error and the server's last refusal, as they said them.
        QString error;
    };
    // Bytes of the message sent so far and the whole message size (0 when unknown).
    // Called on the sending thread.
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    SmtpSender(SmtpAccount account, const NetOptions &options);

    Result send(const MailMessage &message, const Progress &progress = {});

private:
    SmtpAccount m_account;
    NetOptions m_options;
};
