#pragma once

#include "journalcore/vttotali.h"

#include <optional>

#include <QFrame>

class QLabel;
class QPlainTextEdit;

// The register's "Visualizza Dettagli" panel: the current entry in full (date,
// counterpart, category, the whole operation, every amount, the bank), laid over
// the lower right corner of the grid; for an entry that pays a due date, that due
// date.
class EntryDetails final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntryDetails)
public:
    explicit EntryDetails(QWidget *parent = nullptr);

    // The entry's texts; null clears them.
    void showEntry(const std::optional<VTTotali::Row> &row);
    // The names of the entry's documents, under its bank; none hides the line.
    void showDocuments(const QStringList &names);
    // Over the lower right of `grid` (in the parent's coordinates), left of its
    // vertical scroll bar.
    void placeOver(const QRect &grid, int scrollBarWidth);

private:
    void showDueDatePaid(int entry);

    QLabel *m_detData;
    QLabel *m_detControparte;
    QLabel *m_detGruppo;
    QPlainTextEdit *m_detOperazione;
    QLabel *m_detDareC;
    QLabel *m_detAvereC;
    QLabel *m_detFuoriCassa;
    QLabel *m_detDareB;
    QLabel *m_detAvereB;
    QLabel *m_detBanca;
    QLabel *m_detAllegati;
    QLabel *m_scadenzaCaption;
    QLabel *m_detScadenza;
};
