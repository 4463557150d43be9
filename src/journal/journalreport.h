#pragma once

#include "attachmentscore/attachment.h"
#include "journalcore/journalregister.h"
#include "journalcore/vttotali.h"
#include "reports/exportresult.h"
#include "reports/report.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

// The printed "Prima Nota" of the register and its spreadsheet: the rows of the
// register's row set under the name DSPNota, with the totals, balances and box texts
// of its last refresh handed over as the fourteen report variables. Built from a
// snapshot of the register taken when asked for, so what is printed, exported or
// mailed is the selection the user saw at that moment. It builds the reports and
// their files only: the window that asks opens the preview, the save dialog or the
// mail window on them.
class JournalReport
{
public:
    // What the reports take from the register after its last refresh.
    struct State
    {
        VTTotali rows; // shared with the row set, not copied
        VTTotali::Totals totals;
        double closingCash = 0;
        double closingBank = 0;
        QString bank; // the bank box's text, empty when none is chosen
        // The values as the register shows them.
        QString openingCash;
        QString openingBank;
        QString openingOffCash;
        QString totalBalance;
        // The month list, the year box and the two date boxes.
        QString month;
        QString year;
        QString from;
        QString to;
        QDate periodStart;
        QDate periodEnd;
        QString webAddress; // in the page footer
        QDate printDate = QDate::currentDate();
        // The names of the documents of each entry that has any, named after its
        // operation in the report and the spreadsheet.
        QHash<int, QStringList> documents;
    };

    // The register window's box texts: the month list, the year box, the two dates.
    struct BoxTexts
    {
        QString month;
        QString year;
        QString from;
        QString to;
    };

    // Writes the report's PDF to pdfPath, protected when a password is given; throws
    // (std::exception) with the error's text when it cannot.
    using MailPdf = std::function<void(const QString &pdfPath, const QString &password)>;

    JournalReport(const RegisterSnapshot &snapshot, const BoxTexts &texts);
    explicit JournalReport(State state);

    const State &state() const { return m_state; }

    // The landscape A4 journal report with all fourteen variables.
    std::shared_ptr<Report> journal() const;
    // The one endless page of the spreadsheet, without totals.
    std::shared_ptr<Report> spreadsheet() const;
    // "Prima Nota 2010 MARZO" for a month, "Prima Nota 01-03-2010 - 15-03-2010" for a
    // free period.
    QString fileBaseName() const;
    // The journal report as a PDF, no dialog; an empty password leaves it open.
    ExportResult writePdf(const QString &path, const QString &userPassword = {}) const;

    // The mail window's PDF: this journal report.
    MailPdf pdfWriter() const;
    // The documents of the entries the report lists, which the mail window offers.
    QVector<Attachment> documentsSent() const;
    // The mail window's name of that PDF ("Prima Nota 2010 MARZO.pdf").
    QString pdfFileName() const;

private:
    State m_state;
};
