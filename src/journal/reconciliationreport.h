#pragma once

#include "journalcore/journalentry.h"
#include "journalcore/reconciliation.h"
#include "reports/exportresult.h"
#include "reports/report.h"

#include <QVector>

#include <memory>

class QWidget;
class TDM;

// The printed reconciliation of a bank: its statement's day and balance, the entries
// it reconciled with their totals, the balance reconciled before and after, and the
// difference accepted. Built from values; shown, printed and exported through the
// report preview as the journal's report is.
class ReconciliationReport
{
public:
    struct State
    {
        Reconciliation reconciliation;
        QVector<JournalEntry> entries; // the entries it marked, as they are now
        QDate printDate = QDate::currentDate();
    };

    explicit ReconciliationReport(State state) : m_state(std::move(state)) {}
    // The reconciliation with its entries, as the archive holds them.
    static ReconciliationReport of(TDM &dm, const Reconciliation &reconciliation);

    const State &state() const { return m_state; }
    std::shared_ptr<Report> report() const;
    // "Riconciliazione Banca Popolare 31-03-2026"
    QString fileBaseName() const;
    ExportResult writePdf(const QString &path) const;
    // The preview, with its print, PDF and spreadsheet exports.
    void print(QWidget *parent) const;

private:
    State m_state;
};
