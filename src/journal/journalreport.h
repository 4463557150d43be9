#pragma once

#include "journal/tfmail.h"
#include "journal/vttotali.h"
#include "reports/exportresult.h"
#include "reports/report.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <memory>

class TFElencoPNota;

// The printed "Prima Nota" of the register and its spreadsheet: the rows of the
// register's row set under the name DSPNota, with the totals, balances and texts of
// its last refresh handed over as the fourteen report variables. Built from a copy
// of that state taken when asked for, so what is printed, exported or mailed is the
// selection the user saw at that moment.
class JournalReport
{
public:
    // What the reports take from the register after its last refresh.
    struct State
    {
        QVector<VTTotali::Row> rows; // shared with the row set, not copied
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
    };

    explicit JournalReport(const TFElencoPNota &journalRegister);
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

    // The mail window's PDF: the journal report of the register's state at the moment
    // of sending; throws with the error's text when it cannot be written.
    static TFMail::PdfWriter pdfWriter(const TFElencoPNota &journalRegister);

    // The register's buttons: the preview ("&Stampa", nothing on an empty list), the
    // spreadsheet export ("&Esporta in XLS") and the mail window ("&Invia al
    // Consulente"), each over the register's state as it stands.
    static void print(TFElencoPNota &journalRegister);
    static void exportSpreadsheet(TFElencoPNota &journalRegister);
    static void mail(TFElencoPNota &journalRegister);

private:
    State m_state;
};
