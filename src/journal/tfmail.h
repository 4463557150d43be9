#pragma once

#include "attachmentscore/attachment.h"

#include <QDialog>
#include <QVector>

#include <atomic>
#include <functional>

class QCheckBox;
class QDate;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "Invio E-Mail": sends the journal report as a PDF to the accountant. The caller
// gives the function that writes the report's PDF (protected with the password when
// one is given) and the file's name; the window writes it into the Temp folder,
// mails it through the SMTP server of the settings and remembers the address in
// "emailconsulente.txt" beside the program. The window closes after every attempt.
// While the mail goes out only "Chiudi" is enabled: it and Escape stop the send; a
// close asked for otherwise waits for its end.
class TFMail final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFMail)
public:
    // Writes the report's PDF to pdfPath; an empty password leaves it unprotected.
    // Throws (std::exception) when it cannot.
    using PdfWriter = std::function<void(const QString &pdfPath, const QString &password)>;

    TFMail(PdfWriter writePdf, const QString &pdfName, QWidget *parent = nullptr);
    ~TFMail() override;

    // "Prima Nota 2010 MARZO.pdf" for a month of the register, "Prima Nota 01-03-2010 -
    // 31-03-2010.pdf" for a period ("<PERIODO>").
    static QString pdfFileName(const QString &month, const QString &year, const QDate &from,
                               const QDate &to);
    // The address file of the program folder.
    static QString addressFile();

    QLineEdit *addressBox() const { return m_EMail; }
    QLineEdit *passwordBox() const { return m_EPassword; }
    QProgressBar *gauge() const { return m_gauge; }
    // The documents of the entries sent: offered, with their size, as one zip file
    // beside the PDF ("Documenti " and the PDF's name, ".zip"), up to the settings'
    // limit of a mail. None: nothing is offered.
    void setDocuments(const QVector<Attachment> &documents);
    QCheckBox *documentsBox() const { return m_documentsBox; }
    bool isSending() const { return m_sending; }

public slots:
    void BInviaClick();
    void BChiudiClick();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The PDF, the message and the transfer; returns the error's text, empty when sent.
    QString send();
    void lowerPassword(const QString &typed);
    // The gauge says the program waits for the server's answer to the message.
    void showWaiting(bool waiting);

    PdfWriter m_writePdf;
    QString m_pdfName;
    bool m_sending = false;
    std::atomic<bool> m_cancel{false}; // read by the sending thread
    QLabel *m_picture;
    QLabel *m_addressLabel;
    QLineEdit *m_EMail;
    QLabel *m_passwordLabel;
    QLineEdit *m_EPassword;
    QPushButton *m_BChiudi;
    QPushButton *m_BInvia;
    QProgressBar *m_gauge;
    QVector<Attachment> m_documents;
    QCheckBox *m_documentsBox = nullptr;
};
