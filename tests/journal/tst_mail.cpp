#include "journal/journalreport.h"
#include "journal/tfelencopnota.h"
#include "journal/tfmail.h"
#include "net/netoptions.h"
#include "net/smtpsender.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/filemode.h"
#include "support/filesizelimit.h"
#include "support/localserver.h"
#include "support/windowdriver.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <ostream>
#include <stdexcept>

namespace {

// The attachment name given to the window, and the name under which the tests look for the PDF in
// Temp. It is what pdfFileName makes of MARZO and 2010.
const QString kName = QStringLiteral("Prima Nota 2010 MARZO.pdf");

// Protects a PDF for opening with `password` (standard security handler, revision 3,
// 128-bit key; printing, changing, copying and annotating allowed). The reports
// library brings the program's own; this one serves the tests' stand-in report.
void protectPdf(const QString &in, const QString &out, const QString &password)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(in).constData());
    // qpdf keeps the name it is given, not a copy: it must outlive the writer.
    const QByteArray outName = QFile::encodeName(out);
    QPDFWriter writer(pdf, outName.constData());
    const QByteArray user = password.toUtf8();
    const QByteArray owner = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    writer.setR3EncryptionParametersInsecure(user.constData(), owner.constData(), true, true, true,
                                             true, true, true, qpdf_r3p_full);
    writer.write();
}

// A stand-in for the journal report: one page saying `text`, protected when a
// password is given.
TFMail::PdfWriter reportWriter(const QString &text, QStringList *passwords = nullptr)
{
    // The text is copied into the callable, but `passwords` stays a plain pointer: the list it
    // points to must live as long as the writer may be called.
    return [text, passwords](const QString &path, const QString &password) {
        if (passwords)
            *passwords << password;
        // The folder goes away with the unprotected copy in it when the call ends, also when it
        // ends by an exception.
        QTemporaryDir dir;
        const QString plain = dir.filePath("plain.pdf");
        {
            // The painter is destroyed before the PDF writer, and both before the block ends. That
            // completes the file; copying or protecting it inside the block would take an
            // unfinished PDF.
            QPdfWriter pdf(plain);
            QPainter painter(&pdf);
            painter.drawText(QRect(0, 0, 4000, 400), text);
        }
        if (password.isEmpty()) {
            // QFile::copy does not replace an existing file. Sending twice with this writer
            // therefore works only if the path is free again by the second call, which
            // ASecondSendOverwritesTheEarlierPdf relies on.
            if (!QFile::copy(plain, path))
                throw std::runtime_error("copia del PDF non riuscita");
        } else {
            protectPdf(plain, path, password);
        }
    };
}

// pdfinfo's verdict: true when the file opens as a PDF with that user password.
bool opensWith(const QString &file, const QString &password)
{
    // A pdfinfo that cannot be started, or runs for more than 10 seconds, counts as "does not
    // open".
    QProcess p;
    QStringList args;
    // Without a password the option is left out altogether, so an empty string asks whether the
    // file opens for anybody.
    if (!password.isEmpty())
        args << "-upw" << password;
    p.start("pdfinfo", args << file);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Tells protection from the mere need of a password. A file with an empty user password opens for
// anybody and is still encrypted, which opensWith cannot show. Asking with a wrong password covers
// both kinds: pdfinfo either refuses it or lists the file as encrypted. The refusal comes on the
// error stream and the listing on the output, hence the two joined.
bool isEncrypted(const QString &file)
{
    QProcess p;
    p.start("pdfinfo", {"-upw", "x-not-it", file});
    p.waitForFinished(10000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return out.contains("Incorrect password") || out.contains("Encrypted:      yes");
}

// A file that is missing or cannot be read gives an empty array, so savedAddress() is empty when
// no address was stored.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The mail window against a real SMTP server (aiosmtpd) on 127.0.0.1.
class MailTest : public ArchiveFixture
{
protected:
    // The settings are reached through `dm` once the session is open, so the order of the first
    // lines matters. What is set here is the common ground: a login, a 15 second mail time-out and
    // no demand for TLS. Tests override single keys afterwards.
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        ASSERT_TRUE(m_out.isValid());
        openSession();
        Settings &s = dm->settings();
        s.setValue("Smtp/Host", "127.0.0.1");
        s.setValue("Smtp/User", "taccuro");
        s.setValue("Smtp/Password", "quillbed");
        s.setValue("Smtp/Timeout", "15");
        s.setValue("Net/ConnectTimeout", "3");
        // The test server offers STARTTLS only with --tls; the tests of the default
        // (TLS required with a user) put "auto" back.
        s.setValue("Smtp/RequireTls", "false");
    }

    // Starts the server with the output folder as its first argument, where the tests later find
    // the mails, certificates and login log. The port is known only after the start, so it is
    // stored here; a test wanting another port must set it after this call. A failed start leaves
    // this helper, not the test that called it.
    void startServer(QStringList args)
    {
        QString error;
        ASSERT_TRUE(m_smtp.start("smtpserver.py", QStringList{m_out.path()} + args, &error))
            << error.toStdString();
        dm->settings().setValue("Smtp/Port", m_smtp.port());
    }
    // Makes a self-signed certificate, good for one day, and returns the server options that use
    // it. As no authority vouches for it, a test that expects delivery over TLS has to switch
    // Smtp/VerifyTls off. The checks are EXPECTs because ASSERT cannot be used in a function that
    // returns a value.
    QStringList tlsArgs()
    {
        const QString cert = m_out.filePath("cert.pem"), key = m_out.filePath("key.pem");
        QProcess p;
        // "-nodes" leaves the key without a passphrase, so that nothing has to be typed to load
        // it.
        p.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                            cert, "-days", "1", "-subj", "/CN=localhost"});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return {"--tls", cert, key};
    }

    // What is known of the window once the Enter key has been dealt with. The window itself is
    // gone when send() returns, so whatever a test wants to check must be copied in here.
    struct Sent
    {
        bool closed = false;
        int peak = 0;
        // Starts at -1, so the 0 that tests expect has to come from the gauge.
        int finalValue = -1;
    };
    // Opens the window, types the address and the password and presses Enter.
    Sent send(const QString &address, const QString &typedPassword,
              TFMail::PdfWriter writer = reportWriter("Prima Nota di prova"),
              const std::function<void(TFMail &)> &during = {})
    {
        // The key press at the end does not return until the window has finished with the send,
        // which is why the results can be read right after it without waiting. Anything that
        // should happen during the send must be arranged beforehand, as `during` is.
        Sent sent;
        TFMail window(std::move(writer), kName);
        EXPECT_TRUE(showExposed(&window));
        // The window fills in the address saved by an earlier send; typing without clearing would
        // add to it.
        window.addressBox()->clear();
        QTest::keyClicks(window.addressBox(), address);
        QTest::keyClicks(window.passwordBox(), typedPassword);
        // Records the highest value passed through, since the gauge is back at 0 by the time it
        // can be read. `sent` is declared before the window and so outlives the connection that
        // refers to it.
        QObject::connect(window.gauge(), &QProgressBar::valueChanged,
                         [&sent](int v) { sent.peak = qMax(sent.peak, v); });
        // Fires from the event loop that runs while the mail goes out. The server has to hold the
        // send for longer than these 600 ms, as the tests do with "--delay"; a quick send would be
        // over before. With the window as context, the timer is dropped if the window is destroyed
        // first.
        if (during)
            QTimer::singleShot(600, &window, [&window, during] { during(window); });
        QTest::keyClick(window.passwordBox(), Qt::Key_Return);
        sent.closed = !window.isVisible();
        sent.finalValue = window.gauge()->value();
        return sent;
    }

    // Reads mail-1.json, mail-2.json and so on up to the first number without a file. A test that
    // restarts the server or goes through several cases removes mail-1.json in between: that alone
    // empties the list, whatever higher numbers exist.
    QList<QJsonObject> mails() const
    {
        QList<QJsonObject> out;
        for (int n = 1;; ++n) {
            QFile f(m_out.filePath(QStringLiteral("mail-%1.json").arg(n)));
            if (!f.open(QIODevice::ReadOnly))
                return out;
            out << QJsonDocument::fromJson(f.readAll()).object();
        }
    }
    QString pdfInTemp() const { return QDir(dm->tempFolder()).filePath(kName); }
    // The whole content of the file, so a saved address comes with its closing line feed.
    QString savedAddress() const
    {
        return QString::fromUtf8(bytesOf(QDir(folder()).filePath("emailconsulente.txt")));
    }

    // The real journal report of a register on the current month, the passwords it
    // was asked for recorded.
    TFMail::PdfWriter journalWriter(QStringList *passwords)
    {
        // The register is kept in the fixture, not in a local variable, so that it is still there
        // when the mail window calls the writer later on.
        m_register = shownWindow<TFElencoPNota>();
        return [writer = m_register->report().pdfWriter(), passwords](const QString &path,
                                                                      const QString &password) {
            *passwords << password;
            writer(path, password);
        };
    }
    void TearDown() override
    {
        m_register.reset(); // before the data module whose views it reads
        ArchiveFixture::TearDown();
    }

    // Declared before the server object, so it is destroyed after it: the folder is removed once
    // the server object is gone.
    QTemporaryDir m_out;
    LocalServer m_smtp;
    std::unique_ptr<TFElencoPNota> m_register;
};

// The full path of a mail, from the typed password to the bytes received. "SeGreTo" is lowered by
// the password box, so the report is asked for once, with "segreto", and the attachment must open
// with that and not with the password as typed.
TEST_F(MailTest, SendsTheProtectedReportWithAuthLogin)
{
    startServer({"--user", "taccuro", "--password", "quillbed"});
    QStringList passwords;
    // An empty register is sent too.
    const Sent sent = send("consulente@studio.example", "SeGreTo", journalWriter(&passwords));

    // `errors` collects the plain messages too, so a success shows up here as its single entry;
    // errorIcons is what tells the two kinds apart.
    EXPECT_EQ(user->errors, QStringList{"E-Mail inviata correttamente!"});
    EXPECT_TRUE(sent.closed);
    EXPECT_EQ(passwords, QStringList{"segreto"});
    const QList<QJsonObject> received = mails();
    // An ASSERT, because the next line indexes the list.
    ASSERT_EQ(received.size(), 1);
    const QJsonObject m = received[0];
    EXPECT_EQ(m["from"].toString(), "Invio_prima_nota");
    EXPECT_EQ(m["to"].toString(), "consulente@studio.example");
    EXPECT_EQ(m["rcpt_tos"].toArray().at(0).toString(), "consulente@studio.example");
    EXPECT_EQ(m["subject"].toString(), "Invio prima nota");
    EXPECT_EQ(m["content_type"].toString(), "multipart/mixed");
    EXPECT_TRUE(m["receipt"].isNull());
    QString body = m["body"].toString();
    // Line ends are made uniform first, so that splitting at the line feed leaves no carriage
    // return behind. The comparison covers the first five lines and says nothing of later ones.
    body.replace("\r\n", "\n");
    EXPECT_EQ(body.split('\n').mid(0, 5),
              (QStringList{"Invio primanota.", "", "questa messaggio è stata generato da Taccuro",
                           "", dm->settings().makerWebSite()}));
    const QJsonObject auth = m["auth"].toObject();
    EXPECT_EQ(auth["mechanism"].toString(), "LOGIN");
    EXPECT_EQ(auth["login"].toString(), "taccuro");
    EXPECT_TRUE(auth["ok"].toBool());

    const QJsonArray attachments = m["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    const QJsonObject a = attachments[0].toObject();
    EXPECT_EQ(a["filename"].toString(), kName);
    EXPECT_EQ(a["type"].toString(), "application/pdf");
    EXPECT_EQ(a["encoding"].toString().toLower(), "base64");
    const QString attached = a["path"].toString();
    EXPECT_TRUE(bytesOf(attached).startsWith("%PDF"));
    EXPECT_TRUE(opensWith(attached, "segreto"));
    EXPECT_FALSE(opensWith(attached, ""));
    EXPECT_FALSE(opensWith(attached, "SeGreTo"));
    QProcess text;
    // The final "-" sends the text to the standard output, and "-layout" keeps what stands on one
    // line of the page together, as the searches for whole phrases need.
    text.start("pdftotext", {"-upw", "segreto", "-layout", attached, "-"});
    ASSERT_TRUE(text.waitForFinished(10000));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(shown.contains("Prima Nota")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("MOVIMENTI : 0"));
    EXPECT_TRUE(shown.contains("1 di 1"));
    // The file stays in Temp; what went out is that file.
    EXPECT_EQ(bytesOf(pdfInTemp()), bytesOf(attached));

    // The gauge must have climbed to at least the size of the PDF. The message is larger than the
    // file, since base64 turns 3 bytes into 4 characters and the headers and text come on top.
    EXPECT_GE(sent.peak, int(QFileInfo(pdfInTemp()).size()));
    EXPECT_EQ(sent.finalValue, 0);
    EXPECT_EQ(savedAddress(), "consulente@studio.example\n");
    // The accountant's address and the journal are the user's alone.
    EXPECT_EQ(fileMode(QDir(folder()).filePath("emailconsulente.txt")), 0600);
    EXPECT_EQ(fileMode(pdfInTemp()), 0600);
}

TEST_F(MailTest, UsesStartTlsBeforeAuthWhenTheServerOffersIt)
{
    // The server offers AUTH only after STARTTLS and requires it.
    startServer(QStringList{"--user", "taccuro", "--password", "quillbed"} + tlsArgs());
    // The certificate is self-signed, so checking it would end the send. SetUp has set
    // Smtp/RequireTls to "false": TLS is used here because the server offers it, not because the
    // settings insist.
    dm->settings().setValue("Smtp/VerifyTls", "false");
    send("consulente@studio.example", "abc");
    EXPECT_EQ(user->errors, QStringList{"E-Mail inviata correttamente!"});
    const QList<QJsonObject> received = mails();
    ASSERT_EQ(received.size(), 1);
    // Two separate facts: the message came over TLS, and so did the login before it.
    EXPECT_TRUE(received[0]["tls"].toBool());
    EXPECT_TRUE(received[0]["auth"].toObject()["tls"].toBool());
    EXPECT_TRUE(received[0]["auth"].toObject()["ok"].toBool());
}

TEST_F(MailTest, RefusesAnUnverifiedCertificateByDefault)
{
    startServer(QStringList{"--user", "taccuro", "--password", "quillbed"} + tlsArgs());
    const Sent sent = send("consulente@studio.example", "abc");
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_NE(user->errors[0], "E-Mail inviata correttamente!");
    // Not valid, or not verifiable where the system has no certificate authorities.
    EXPECT_TRUE(user->errors[0].contains("Il certificato del server di posta non"))
        << user->errors[0].toStdString();
    EXPECT_TRUE(mails().isEmpty());
    EXPECT_TRUE(sent.closed);
}

// Two empty values, each switching a step off: no password means no protection, no user name means
// no login. The server is started without credentials to match.
TEST_F(MailTest, AnEmptyPasswordSendsAnUnprotectedPdfAndNoUserSkipsAuth)
{
    startServer({});
    dm->settings().setValue("Smtp/User", "");
    send("consulente@studio.example", "");
    EXPECT_EQ(user->errors, QStringList{"E-Mail inviata correttamente!"});
    const QList<QJsonObject> received = mails();
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(received[0]["auth"].isNull());
    const QString attached =
        received[0]["attachments"].toArray().at(0).toObject()["path"].toString();
    EXPECT_TRUE(opensWith(attached, ""));
    // Opening without a password is not proof enough, since a PDF with only an owner password does
    // so too.
    EXPECT_FALSE(isEncrypted(attached));
}

// The server turns down the recipient named by "--refuse". Its own words must reach the user, and
// the address is saved although nothing was sent.
TEST_F(MailTest, ARefusedRecipientShowsTheServersErrorAndStillSavesTheAddress)
{
    startServer({"--user", "taccuro", "--password", "quillbed", "--refuse", "rifiutato"});
    const Sent sent = send("rifiutato@studio.example", "abc");
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].contains("Destinatario rifiutato dal server di prova"))
        << user->errors[0].toStdString();
    EXPECT_TRUE(mails().isEmpty());
    EXPECT_TRUE(sent.closed);
    EXPECT_EQ(sent.finalValue, 0);
    EXPECT_EQ(savedAddress(), "rifiutato@studio.example\n");
}

TEST_F(MailTest, AFailedReportOrAnUnreachableServerIsShownAndTheAddressKept)
{
    startServer({});
    // Noted while the server runs. After stop() nobody listens on that port, which makes the
    // unreachable server for the second half.
    const int port = m_smtp.port();
    TFMail::PdfWriter failing = [](const QString &, const QString &) {
        throw std::runtime_error("Errore nella preparazione del report");
    };
    // The report fails before there is anything to send, and the exception's text is shown as it
    // is, as the single message.
    send("a@studio.example", "", failing);
    EXPECT_EQ(user->errors, QStringList{"Errore nella preparazione del report"});
    m_smtp.stop();
    dm->settings().setValue("Smtp/Port", port);
    user->errors.clear();
    send("b@studio.example", "");
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_NE(user->errors[0], "E-Mail inviata correttamente!");
    // The second address has replaced the first one, though neither send succeeded.
    EXPECT_EQ(savedAddress(), "b@studio.example\n");
}

TEST_F(MailTest, ASecondSendOverwritesTheEarlierPdf)
{
    startServer({"--user", "taccuro", "--password", "quillbed"});
    send("consulente@studio.example", "", reportWriter("Primo invio"));
    // Read before the second send, which puts its own PDF under the same name.
    const QByteArray first = bytesOf(pdfInTemp());
    send("consulente@studio.example", "", reportWriter("Secondo invio, con un testo più lungo"));
    const QList<QJsonObject> received = mails();
    ASSERT_EQ(received.size(), 2);
    const QByteArray second = bytesOf(pdfInTemp());
    EXPECT_NE(first, second);
    EXPECT_EQ(second,
              bytesOf(received[1]["attachments"].toArray().at(0).toObject()["path"].toString()));
    // One file in all: no second name for the newer PDF, and nothing left over from making it.
    EXPECT_EQ(QDir(dm->tempFolder()).entryList(QDir::Files), QStringList{kName});
}

TEST_F(MailTest, TheWindowPrefillsTheAddressAndLowersThePassword)
{
    const QString file = QDir(folder()).filePath("emailconsulente.txt");
    struct Case
    {
        const char *content; // null: no file
        const char *shown;
    };
    // No file and an empty file both give an empty box. Of two lines the first is taken, without
    // its CR LF, and a line lacking its end is taken as well.
    const Case cases[] = {{nullptr, ""},
                          {"", ""},
                          {"studio@example.it\r\naltro@example.it\r\n", "studio@example.it"},
                          {"solo@example.it", "solo@example.it"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(none)");
        QFile::remove(file);
        if (c.content) {
            // The block closes the file, and so writes it out, before the window below reads it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        TFMail window(reportWriter("x"), kName);
        EXPECT_EQ(window.addressBox()->text(), c.shown);
    }
    TFMail window(reportWriter("x"), kName);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Invio E-Mail");
    EXPECT_EQ(window.size(), QSize(392, 138));
    EXPECT_EQ(window.gauge()->size(), QSize(249, 17));
    EXPECT_TRUE(window.findChild<QPushButton *>("BInvia")->isDefault());
    QTest::keyClicks(window.passwordBox(), "PassWORD1234");
    // Twelve characters typed, ten kept, all in lower case: "PassWORD1234" becomes "password12".
    EXPECT_EQ(window.passwordBox()->text(), "password12");
    EXPECT_EQ(window.passwordBox()->echoMode(), QLineEdit::Normal);
    window.findChild<QPushButton *>("BChiudi")->click();
    EXPECT_FALSE(window.isVisible());
}

// A month gives year and month name, and the dates may be empty. "<PERIODO>" gives both dates
// instead and leaves the year out. The dates are joined with hyphens because a slash cannot stand
// in a file name.
TEST_F(MailTest, NamesTheFileAfterTheMonthOrThePeriod)
{
    EXPECT_EQ(TFMail::pdfFileName("MARZO", "2010", {}, {}), "Prima Nota 2010 MARZO.pdf");
    EXPECT_EQ(TFMail::pdfFileName("<PERIODO>", "2010", QDate(2010, 3, 1), QDate(2010, 3, 31)),
              "Prima Nota 01-03-2010 - 31-03-2010.pdf");
}

TEST_F(MailTest, StaysOpenAndPaintedWhileSending)
{
    // The server holds its answer to the message for a while.
    startServer({"--delay", "2"});
    dm->settings().setValue("Smtp/User", "");
    bool sawSending = false;
    const Sent sent = send("consulente@studio.example", "", reportWriter("Marzo"),
                           [&sawSending, this](TFMail &window) {
                               // Taken about 600 ms into the send, while the server is still
                               // holding its answer for 2 seconds.
                               sawSending = window.isSending() && window.isVisible();
                               // A close asked for meanwhile waits for the end.
                               window.close();
                               const QString shots = qEnvironmentVariable("TACCURO_SCREENSHOTS");
                               if (!shots.isEmpty())
                                   QGuiApplication::primaryScreen()->grabWindow(0).save(
                                       shots + "/tfmail-sending.png");
                           });
    EXPECT_TRUE(sawSending);
    EXPECT_TRUE(sent.closed);
    EXPECT_EQ(user->errors, QStringList{"E-Mail inviata correttamente!"});
}

// The disk fills up while the mail goes out: the message is delivered and said so,
// the address file that cannot be written is reported and keeps the address it held.
TEST_F(MailTest, AFullDiskKeepsTheSavedAddressWholeAndSaysSo)
{
    startServer({"--user", "taccuro", "--password", "quillbed"});
    const QString addressFile = QDir(folder()).filePath("emailconsulente.txt");
    {
        QFile f(addressFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("vecchio@studio.example\n");
    }
    // Lives outside the writer, so the limit set in there stays in force after the writer has
    // returned and through the rest of the send.
    std::unique_ptr<FileSizeLimit> full;
    TFMail::PdfWriter fillsTheDisk =
        [&full, writer = reportWriter("Prima Nota")](const QString &path, const QString &password) {
            writer(path, password);
            // Set once the PDF is complete. Any earlier and the report itself would fail, and the
            // test would never get to the address file.
            full = std::make_unique<FileSizeLimit>(10);
        };
    send("consulente@studio.example", "", fillsTheDisk);
    // Lifted before the checks, so that nothing below runs under the limit.
    full.reset();
    // The order is part of the check: the address is dealt with first, and its failure does not
    // hold back the news that the mail went out.
    ASSERT_EQ(user->errors.size(), 2);
    EXPECT_TRUE(user->errors[0].startsWith("Impossibile scrivere il file " + addressFile))
        << user->errors[0].toStdString();
    EXPECT_EQ(user->errors[1], "E-Mail inviata correttamente!");
    EXPECT_EQ(mails().size(), 1);
    EXPECT_EQ(savedAddress(), "vecchio@studio.example\n");
    // Hidden files are listed too, so a half-written temporary copy beside the address file would
    // be found.
    EXPECT_EQ(QDir(folder()).entryList({"emailconsulente*"}, QDir::Files | QDir::Hidden),
              QStringList{"emailconsulente.txt"});
}

namespace {

// A stand-in report of `bytes` bytes, for transfers that take their time.
TFMail::PdfWriter bulkyWriter(int bytes)
{
    return [bytes](const QString &path, const QString &) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("PDF non scritto");
        QByteArray data(bytes, Qt::Uninitialized);
        for (int i = 0; i < bytes; ++i)
            data[i] = char((unsigned(i) * 7919u) >> 3);
        f.write("%PDF-1.4\n" + data);
    };
}

} // namespace

// The mail has its own time-outs: the connect step and each answer wait up to
// Smtp/Timeout (never the update service's Net/ConnectTimeout), and a transfer is
// given up only when it stalls, not for taking long. Success is told exactly when
// the server accepted the message.
TEST_F(MailTest, TimeOutsFollowTheServerNotTheWholeTransfer)
{
    const struct
    {
        const char *name;
        QStringList server;
        int attachmentBytes;
        const char *timeout; // Smtp/Timeout, seconds
        const char *dataEnd; // Smtp/DataEndTimeout, seconds
        bool delivered;
        int withinMs;
    } cases[] = {
        // Greets after 2 s: longer than Net/ConnectTimeout, within Smtp/Timeout.
        {"slow greeting", {"--greet-delay", "2"}, 1000, "4", "4", true, 8000},
        // Takes about 4 s to read the message at 400 KB/s: more than Smtp/Timeout as
        // a whole, but it never stalls for that long.
        {"slow line", {"--rate", "400000"}, 1200000, "2", "2", true, 15000},
        // Takes the message and never answers (nor answers the QUIT after it).
        {"silent after the message", {"--delay", "3600"}, 1000, "3", "3", false, 5000},
    };
    dm->settings().setValue("Net/ConnectTimeout", "1");
    dm->settings().setValue("Smtp/User", "");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        user->errors.clear();
        QFile::remove(m_out.filePath("mail-1.json"));
        m_smtp.stop();
        startServer(c.server);
        dm->settings().setValue("Smtp/Timeout", c.timeout);
        dm->settings().setValue("Smtp/DataEndTimeout", c.dataEnd);
        QElapsedTimer clock;
        clock.start();
        const Sent sent = send("consulente@studio.example", "", bulkyWriter(c.attachmentBytes));
        const qint64 took = clock.elapsed();
        EXPECT_LT(took, c.withinMs);
        EXPECT_TRUE(sent.closed);
        ASSERT_EQ(user->errors.size(), 1);
        if (c.delivered) {
            EXPECT_EQ(user->errors[0], "E-Mail inviata correttamente!");
            EXPECT_EQ(mails().size(), 1);
        } else {
            EXPECT_NE(user->errors[0], "E-Mail inviata correttamente!");
            EXPECT_TRUE(user->errors[0].contains("timeout", Qt::CaseInsensitive) ||
                        user->errors[0].contains("timed out", Qt::CaseInsensitive))
                << user->errors[0].toStdString();
            EXPECT_GE(took, 2500);
        }
    }
}

// A server may answer the message's end only once it has handed the message on:
// that answer is awaited for Smtp/DataEndTimeout (ten minutes unless set), longer
// than any other, and the window says it waits for the server meanwhile.
TEST_F(MailTest, ALateAnswerToTheMessagesEndIsASentMail)
{
    EXPECT_EQ(NetOptions::smtp(dm->settings()).dataEndTimeoutMs, 600000);
    startServer({"--delay", "4"});
    dm->settings().setValue("Smtp/User", "");
    dm->settings().setValue("Smtp/Timeout", "1");
    dm->settings().setValue("Smtp/DataEndTimeout", "30");
    bool sawWaiting = false;
    const Sent sent =
        send("consulente@studio.example", "", bulkyWriter(1000), [&sawWaiting](TFMail &window) {
            sawWaiting = QTest::qWaitFor(
                [&window] {
                    return window.gauge()->isTextVisible() &&
                           window.gauge()->text() == "In attesa della conferma del server...";
                },
                10000);
            if (const QString shots = qEnvironmentVariable("TACCURO_SCREENSHOTS"); !shots.isEmpty())
                window.grab().save(shots + "/tfmail-waiting.png");
        });
    EXPECT_TRUE(sawWaiting);
    EXPECT_TRUE(sent.closed);
    EXPECT_EQ(user->errors, QStringList{"E-Mail inviata correttamente!"});
    EXPECT_EQ(mails().size(), 1);
}

// A server that never answers holds nothing: "Chiudi" or Escape stops the send at
// once, which is then not told as sent.
TEST_F(MailTest, ChiudiOrEscapeStopsASendInProgress)
{
    startServer({"--delay", "3600"});
    dm->settings().setValue("Smtp/User", "");
    // Far above the 3 seconds allowed below, so a send that ends in time was stopped by the user
    // and not by the time-out.
    dm->settings().setValue("Smtp/Timeout", "60");
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Chiudi");
        user->errors.clear();
        bool chiudiEnabled = false;
        QElapsedTimer clock;
        const Sent sent =
            send("consulente@studio.example", "", reportWriter("Marzo"), [&](TFMail &window) {
                auto *chiudi = window.findChild<QPushButton *>("BChiudi");
                // Sampled before the click or key, while the send is still running.
                chiudiEnabled = window.isSending() && chiudi->isEnabled();
                clock.start();
                if (escape)
                    QTest::keyClick(&window, Qt::Key_Escape);
                else
                    QTest::mouseClick(chiudi, Qt::LeftButton);
            });
        EXPECT_TRUE(chiudiEnabled);
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_TRUE(sent.closed);
        EXPECT_EQ(user->errors, QStringList{"Impossibile inviare l'E-Mail.\nInvio annullato."});
    }
}

// A login never travels in the clear: with a user name TLS is required unless the
// settings say otherwise, so a server (or anyone between) that leaves STARTTLS out
// of its answer gets no login and no message. Port 465 speaks TLS from the start.
TEST_F(MailTest, TlsIsRequiredWithALoginAndSpokenFromTheStartOnPort465)
{
    const QString authLog = m_out.filePath("auth.jsonl");
    // "auto" asks for TLS when there is a user name and does without when there is none; "true"
    // asks for it in both cases. This server offers no STARTTLS, so of the four cases only "no
    // login, default" may deliver.
    const struct
    {
        const char *name;
        const char *user;
        const char *requireTls;
        bool delivered;
    } plainServer[] = {
        {"login, default", "taccuro", "auto", false},
        {"login, TLS required", "taccuro", "true", false},
        {"no login, default", "", "auto", true},
        {"no login, TLS required", "", "true", false},
    };
    startServer({});
    for (const auto &c : plainServer) {
        SCOPED_TRACE(c.name);
        user->errors.clear();
        QFile::remove(m_out.filePath("mail-1.json"));
        dm->settings().setValue("Smtp/User", c.user);
        dm->settings().setValue("Smtp/RequireTls", c.requireTls);
        send("consulente@studio.example", "");
        ASSERT_EQ(user->errors.size(), 1);
        EXPECT_EQ(mails().size(), c.delivered ? 1 : 0);
        if (!c.delivered) {
            EXPECT_TRUE(user->errors[0].contains("STARTTLS")) << user->errors[0].toStdString();
        }
        EXPECT_FALSE(QFile::exists(authLog)); // the password never went out
    }

    // The test server's own port is in force here, and it does not imply TLS.
    EXPECT_FALSE(dm->settings().smtpImplicitTls());
    // No mail is sent on 465. The test asks what the settings make of that number, then goes on
    // with a server on a port of its own.
    dm->settings().setValue("Smtp/Port", 465);
    EXPECT_TRUE(dm->settings().smtpImplicitTls());
    m_smtp.stop();
    startServer(QStringList{"--user", "taccuro", "--password", "quillbed", "--implicit-tls"} +
                tlsArgs());
    user->errors.clear();
    QFile::remove(m_out.filePath("mail-1.json"));
    dm->settings().setValue("Smtp/User", "taccuro");
    dm->settings().setValue("Smtp/RequireTls", "auto");
    // startServer has put the server's port in place of 465, so TLS from the start has to be asked
    // for by name. It also satisfies "auto" for the login.
    dm->settings().setValue("Smtp/ImplicitTls", "true");
    dm->settings().setValue("Smtp/VerifyTls", "false");
    send("consulente@studio.example", "");
    EXPECT_EQ(user->errors, QStringList{"E-Mail inviata correttamente!"});
    const QList<QJsonObject> received = mails();
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(received[0]["auth"].toObject()["ok"].toBool());
}

// The success is a plain message; a failed send is an error that says so in Italian
// first, then gives the mail library's or the server's own words.
TEST_F(MailTest, AFailedSendSaysSoInItalianAndShowsTheErrorIcon)
{
    startServer({"--user", "taccuro", "--password", "quillbed", "--refuse", "rifiutato"});
    send("consulente@studio.example", "abc");
    EXPECT_EQ(user->errors, QStringList{"E-Mail inviata correttamente!"});
    EXPECT_TRUE(user->errorIcons.isEmpty());

    user->errors.clear();
    send("rifiutato@studio.example", "abc");
    const int port = m_smtp.port();
    m_smtp.stop();
    dm->settings().setValue("Smtp/Port", port);
    send("b@studio.example", "");
    ASSERT_EQ(user->errors.size(), 2);
    EXPECT_EQ(user->errorIcons, user->errors);
    for (const QString &error : user->errors) {
        const QStringList lines = error.split('\n');
        ASSERT_GE(lines.size(), 2) << error.toStdString();
        EXPECT_EQ(lines[0], "Impossibile inviare l'E-Mail.");
        EXPECT_FALSE(lines[1].trimmed().isEmpty()) << error.toStdString();
    }
    EXPECT_TRUE(user->errors[0].contains("Destinatario rifiutato dal server di prova"));
    // Said in Italian, never in the mail library's English.
    EXPECT_EQ(user->errors[1],
              QStringLiteral("Impossibile inviare l'E-Mail.\nImpossibile collegarsi al server di "
                             "posta 127.0.0.1 sulla porta %1.")
                  .arg(port));
}

// A line break in the addresses or the subject would let them add commands or
// headers of their own (a second RCPT TO): such a mail is refused before any
// connection is made.
TEST_F(MailTest, ALineBreakInAnAddressIsRefusedBeforeAnyConnection)
{
    // Never answers anything: it is there to notice a connection attempt.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    SmtpAccount account;
    account.host = QStringLiteral("127.0.0.1");
    account.port = server.serverPort();
    const QString attachment = m_out.filePath("allegato.pdf");
    {
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    const struct
    {
        const char *name;
        QString to, from, subject;
    } cases[] = {
        {"recipient, CR LF", "a@studio.example\r\nRCPT TO:<x@evil.example>", "m@t.example", "s"},
        {"recipient, LF", "a@studio.example\nRCPT TO:<x@evil.example>", "m@t.example", "s"},
        {"sender", "a@studio.example", "m@t.example\r\nRCPT TO:<x@evil.example>", "s"},
        {"subject", "a@studio.example", "m@t.example", "s\r\nBcc: x@evil.example"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MailMessage m;
        m.to = c.to;
        m.from = c.from;
        m.subject = c.subject;
        m.attachmentPath = attachment;
        // Calls the sender directly, without the window, since the break is wanted in the sender
        // and subject as well and the window has boxes for the address and the password.
        const SmtpSender::Result r = SmtpSender(account, NetOptions::smtp(dm->settings())).send(m);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains("a capo")) << r.error.toStdString();
        // Looks for a connection already queued, then allows 100 ms for one still on its way.
        EXPECT_FALSE(server.hasPendingConnections() || server.waitForNewConnection(100));
    }
}
