/*
 * Mails the journal report, as a PDF, from a small fixed-size dialog. BInviaClick() drives one
 * attempt: it locks the inputs, lets send() build the PDF, the message and the optional zip and
 * transfer them, then stores the address, reports the outcome and closes the window. The transfer
 * runs on another thread, and its progress comes back as queued calls, so widgets are touched only
 * on the window's own thread. m_sending tells the closing paths that an attempt is running, and
 * m_cancel carries the request to stop to the sending thread. setDocuments() has to come before
 * the send for the zip to be offered.
 */
#include "journal/tfmail.h"

#include "attachmentscore/attachmentkind.h"
#include "attachmentscore/attachmentzip.h"

#include "net/netoptions.h"
#include "net/offthread.h"
#include "net/smtpsender.h"
#include "store/safewrite.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "store/userdialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace {

const QString kSubject = QStringLiteral("Invio prima nota");
const QString kSent = QStringLiteral("E-Mail inviata correttamente!");
// The first line of a failed send; the mail library's or the server's own words follow.
const QString kNotSent = QStringLiteral("Impossibile inviare l'E-Mail.");
const QString kWaiting = QStringLiteral("In attesa della conferma del server...");

// A file that cannot be opened gives an empty string, so a first run starts with an empty address
// box. The line ending is cut, "\n" and "\r\n" alike: BInviaClick() writes the address with a
// newline after it, which must not come back into the box.
QString firstLineOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QString line = QString::fromUtf8(f.readLine());
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

} // namespace

// Only the last part of pdfName is kept, "reports/March.pdf" becoming "March.pdf", because send()
// puts the name under the Temp folder and also uses it as the attachment's name.
TFMail::TFMail(PdfWriter writePdf, const QString &pdfName, QWidget *parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_writePdf(std::move(writePdf)), m_pdfName(QFileInfo(pdfName).fileName()),
      m_picture(new QLabel(this)),
      m_addressLabel(new QLabel(QStringLiteral("E-Mail del consulente"), this)),
      m_EMail(new QLineEdit(this)), m_passwordLabel(new QLabel(QStringLiteral("Password"), this)),
      m_EPassword(new QLineEdit(this)), m_BChiudi(new QPushButton(QStringLiteral("Chiudi"), this)),
      m_BInvia(new QPushButton(QStringLiteral("Invia"), this)), m_gauge(new QProgressBar(this))
{
    setObjectName(QStringLiteral("TFMail"));
    setWindowTitle(QStringLiteral("Invio E-Mail"));
    setFixedSize(392, 138);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_picture->setGeometry(8, 16, 105, 105);
    m_picture->setPixmap(QPixmap(QStringLiteral(":/pictures/mail.svg")));
    m_addressLabel->setGeometry(126, 4, 249, 16);
    m_EMail->setObjectName(QStringLiteral("EMail"));
    m_EMail->setGeometry(126, 20, 249, 22);
    m_passwordLabel->setGeometry(126, 45, 249, 16);
    m_EPassword->setObjectName(QStringLiteral("EPassword"));
    m_EPassword->setGeometry(126, 61, 106, 22);
    m_EPassword->setMaxLength(10);
    m_BChiudi->setObjectName(QStringLiteral("BChiudi"));
    m_BInvia->setObjectName(QStringLiteral("BInvia"));
    m_BChiudi->setGeometry(126, 88, 90, 24);
    m_BInvia->setGeometry(285, 88, 90, 24);
    m_BChiudi->setAutoDefault(false);
    m_BInvia->setDefault(true);
    m_gauge->setObjectName(QStringLiteral("gauge"));
    m_gauge->setGeometry(126, 116, 249, 17);
    m_gauge->setTextVisible(false);
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);

    // textEdited comes from the user's editing alone, so the setText() inside lowerPassword() does
    // not call the slot again.
    connect(m_EPassword, &QLineEdit::textEdited, this, &TFMail::lowerPassword);
    connect(m_BInvia, &QPushButton::clicked, this, &TFMail::BInviaClick);
    connect(m_BChiudi, &QPushButton::clicked, this, &TFMail::BChiudiClick);

    m_EMail->setText(firstLineOf(addressFile()));

    // move() takes the top left corner, so half the window is taken off the screen's centre. With
    // 392 x 138 the window's centre is (195, 68); a free area of 1920 x 1080 at the origin has its
    // centre at (959, 539), which puts the corner at (764, 471).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFMail::~TFMail() = default;

// An empty list adds no check box and leaves m_documentsBox null, which send() tests before it
// looks at the box's state.
void TFMail::setDocuments(const QVector<Attachment> &documents)
{
    m_documents = documents;
    if (documents.isEmpty())
        return;
    const qint64 bytes = AttachmentZip::contentBytes(documents);
    const qint64 limit = DM->settings().attachmentMailLimitBytes();
    m_documentsBox = new QCheckBox(this);
    m_documentsBox->setObjectName(QStringLiteral("CBDocumenti"));
    const QString count = documents.size() == 1
                              ? QStringLiteral("il documento")
                              : QStringLiteral("i %1 documenti").arg(documents.size());
    m_documentsBox->setText(QStringLiteral("Allega anche %1 dei movimenti in un file zip (%2)")
                                .arg(count, AttachmentKinds::sizeText(bytes)));
    // Documents of exactly the limit are still accepted. Above it the box stays visible but
    // disabled and unticked, with the reason in its tooltip.
    if (bytes > limit) {
        m_documentsBox->setEnabled(false);
        m_documentsBox->setToolTip(
            QStringLiteral("I documenti superano i %1 che una E-Mail può portare "
                           "(\"Attachments/MailMaxMB\" nelle impostazioni).")
                .arg(AttachmentKinds::sizeText(limit)));
    } else {
        m_documentsBox->setChecked(true);
    }
    // The box goes just below the present bottom edge, and the window then grows to take it in: at
    // y 138 with 22 pixels of height it ends at 160, inside the new height of 164.
    m_documentsBox->setGeometry(8, height(), width() - 16, 22);
    m_documentsBox->show();
    setFixedSize(width(), height() + 26);
}

QString TFMail::pdfFileName(const QString &month, const QString &year, const QDate &from,
                            const QDate &to)
{
    if (month != QLatin1String("<PERIODO>"))
        return QStringLiteral("Prima Nota %1 %2.pdf").arg(year, month);
    const QString format = QStringLiteral("dd-MM-yyyy");
    return QStringLiteral("Prima Nota %1 - %2.pdf").arg(from.toString(format), to.toString(format));
}

QString TFMail::addressFile()
{
    return QDir(DM->programFolder()).filePath(QStringLiteral("emailconsulente.txt"));
}

// Puts the password in lower case while it is typed. setText() moves the cursor to the end, so its
// place is saved and restored: "abC" typed into the middle of "abd" gives "abCd" with the cursor
// at 3, and it is still at 3 after the text becomes "abcd".
void TFMail::lowerPassword(const QString &typed)
{
    // Lowering the case can lengthen a text, as some letters become two characters, so the limit
    // is applied again.
    const QString lower = typed.toLower().left(m_EPassword->maxLength());
    if (lower == typed)
        return;
    const int at = m_EPassword->cursorPosition();
    m_EPassword->setText(lower);
    m_EPassword->setCursorPosition(qMin(at, int(lower.size())));
}

void TFMail::BChiudiClick()
{
    if (m_sending)
        m_cancel = true; // the send stops, then closes the window itself
    else
        close();
}

// Escape arrives here. During a send it only raises m_cancel, and BInviaClick() closes the window
// once send() has returned.
void TFMail::reject()
{
    if (m_sending)
        m_cancel = true;
    else
        QDialog::reject();
}

void TFMail::closeEvent(QCloseEvent *event)
{
    // Unlike reject(), this leaves m_cancel alone, so closing from the title bar does not
    // interrupt the mail.
    if (m_sending) // a close asked for meanwhile waits for the send's end
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Returns only when the attempt is over. User input is still delivered during the transfer, so the
// slot could be entered again; m_sending stops that. The dialog ends with accept() after a failure
// too, so its result code does not tell whether the mail went out.
void TFMail::BInviaClick()
{
    if (m_sending)
        return;
    m_sending = true;
    m_cancel = false;
    // "Chiudi" stays: it stops the send.
    const QList<QWidget *> inputs{m_EMail, m_EPassword, m_BInvia};
    for (QWidget *w : inputs)
        w->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);

    const QString error = send();

    // Restored before the dialogs below, which would otherwise appear under the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    // The address is remembered whatever happened to the mail, readable by the user
    // alone; a failure to write it keeps the old file whole and is told.
    const QString saveError = SafeWrite::writeFile(addressFile(), m_EMail->text().toUtf8() + '\n',
                                                   SafeWrite::Access::OwnerOnly);
    if (!saveError.isEmpty())
        DM->showError(QStringLiteral("Impossibile scrivere il file %1: %2")
                          .arg(QDir::toNativeSeparators(addressFile()), saveError));
    if (error.isEmpty())
        DM->dialogs().message(QStringLiteral("Taccuro"), kSent);
    else
        DM->showError(error);
    showWaiting(false);
    m_gauge->setValue(0);
    for (QWidget *w : inputs)
        w->setEnabled(true);
    // Cleared only after the dialogs, so the window cannot be closed beneath them, and before
    // accept(), since reject() and closeEvent() hold the window open while it is set.
    m_sending = false;
    accept();
}

// Turning the waiting off removes the text but leaves the gauge full; the caller sets the value
// back.
void TFMail::showWaiting(bool waiting)
{
    // The whole message is out; a server may take minutes to say it has it.
    m_gauge->setFormat(waiting ? kWaiting : QString());
    m_gauge->setTextVisible(waiting);
    m_gauge->setToolTip(waiting ? kWaiting : QString());
    if (waiting)
        m_gauge->setValue(m_gauge->maximum());
}

// The steps run from local to remote: the PDF, then the zip, then the server. A failure in the
// first two returns before any connection is made, so no mail leaves without a part the user asked
// for.
QString TFMail::send()
{
    QDir().mkpath(DM->tempFolder());
    const QString pdfPath = QDir(DM->tempFolder()).filePath(m_pdfName);
    // A file left by an earlier send must never go out in place of this one.
    if (QFile::exists(pdfPath) && !QFile::remove(pdfPath))
        return QStringLiteral("Impossibile sovrascrivere il file %1.")
            .arg(QDir::toNativeSeparators(pdfPath));
    try {
        if (m_writePdf)
            m_writePdf(pdfPath, m_EPassword->text());
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    // Looked up after the writer has run. This also catches a writer that returned without making
    // the file, or an empty m_writePdf.
    const QFileInfo pdf(pdfPath);
    if (!pdf.isFile())
        return QStringLiteral("Impossibile creare il file %1.")
            .arg(QDir::toNativeSeparators(pdfPath));

    const Settings &settings = DM->settings();
    MailMessage message;
    message.from = settings.smtpSender();
    message.to = m_EMail->text();
    message.subject = kSubject;
    message.body = QStringLiteral("Invio primanota.\n\nquesta messaggio è stata generato da "
                                  "Taccuro\n\n") +
                   settings.makerWebSite();
    message.attachmentPath = pdfPath;
    message.attachmentName = m_pdfName;
    message.attachmentType = QStringLiteral("application/pdf");
    if (m_documentsBox && m_documentsBox->isEnabled() && m_documentsBox->isChecked()) {
        MailFile zip;
        // completeBaseName() drops the last suffix only: "Prima Nota 2010 MARZO.pdf" gives
        // "Documenti Prima Nota 2010 MARZO.zip".
        zip.name = QStringLiteral("Documenti ") + QFileInfo(m_pdfName).completeBaseName() +
                   QStringLiteral(".zip");
        zip.path = QDir(DM->tempFolder()).filePath(zip.name);
        zip.type = QStringLiteral("application/zip");
        if (QString error = AttachmentZip::write(*DM, m_documents, zip.path); !error.isEmpty())
            return error;
        message.moreFiles << zip;
    }
    // A first estimate from the PDF alone, capped because the gauge counts in int; the progress
    // reports replace it with the real total.
    m_gauge->setRange(0, int(qMin<qint64>(pdf.size(), std::numeric_limits<int>::max())));
    m_gauge->setValue(0);

    SmtpAccount account;
    account.host = settings.smtpHost();
    account.port = settings.smtpPort();
    account.user = settings.smtpUser();
    account.password = settings.smtpPassword();
    SmtpSender sender(account, NetOptions::smtp(settings));

    // The transfer runs on a thread of its own; this one keeps the window painted and
    // moves the gauge as the bytes go out. The inputs are disabled meanwhile.
    // "Chiudi" and Escape reach the window meanwhile, to stop the send.
    QObject relay;
    SmtpSender::Result result;
    try {
        runOffThread(
            [&] {
                result = sender.send(
                    message,
                    [&relay, this](qint64 sent, qint64 total) {
                        // The queued call runs on the thread relay belongs to, the window's. The
                        // numbers are captured by value because the sending thread has moved on by
                        // then.
                        QMetaObject::invokeMethod(
                            &relay,
                            [this, sent, total] {
                                // With a PDF of 3000 bytes and a reported total of 4200, the
                                // maximum rises from 3000 to 4200, and 2100 bytes sent show as
                                // half. A total too large for int leaves the maximum as it was,
                                // and the value stops there.
                                if (total > 0 && total <= std::numeric_limits<int>::max() &&
                                    m_gauge->maximum() != int(total))
                                    m_gauge->setMaximum(int(total));
                                m_gauge->setValue(int(qMin<qint64>(sent, m_gauge->maximum())));
                            },
                            Qt::QueuedConnection);
                    },
                    [this] { return m_cancel.load(); },
                    [&relay, this](bool waiting) {
                        // Sent through the same relay as the progress, so the calls arrive in the
                        // order they were made and an older report cannot undo the full gauge.
                        QMetaObject::invokeMethod(
                            &relay, [this, waiting] { showWaiting(waiting); },
                            Qt::QueuedConnection);
                    });
            },
            UserInput::Delivered);
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
    // The last progress reports still queued.
    QCoreApplication::sendPostedEvents(&relay);
    if (result.ok)
        return {};
    return result.error.isEmpty() ? kNotSent : kNotSent + QLatin1Char('\n') + result.error;
}
