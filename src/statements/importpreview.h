#pragma once

#include "statements/statementmovement.h"

#include <QString>
#include <QStringList>
#include <QVector>

class TDM;

// One movement as it will be written: its operation text, category and
// counterpart, whether it is ticked, and whether the journal has it already.
struct ImportRow
{
    StatementMovement movement;
    QString operation; // the text made to fit the archive and cut to the column
    QString category;
    QString counterpart;
    bool ticked = false;
    bool present = false; // imported before: its key is in the archive
    // An entry typed by hand has its day and amount: left unticked, but the user may
    // tick it, since two equal payments on one day are common.
    bool probable = false;
    bool cut = false; // the text was longer than the operation column
    QString key;      // what TIMPORTATI.CHIAVE holds for the movement
    // The key earlier versions gave a movement with a reference (the reference
    // alone), to recognise what they imported; empty without a reference.
    QString oldKey;
    // Why the row cannot be written for its date ("periodo chiuso (fino al …)"),
    // empty while its period is open.
    QString closedReason;
    // The open due date (TSCADENZE.ID) the entry settles once written, 0 none, and
    // how the row names it ("03/05/2026 Affitto - Rossi").
    int settles = 0;
    QString settlesText;

    bool tickable() const { return movement.readable() && !present && closedReason.isEmpty(); }
};

// The rows of one statement file for one bank, before anything is written: the
// movements the file gave, each checked against the journal (already present?)
// and given the category and counterpart the journal proposes. No widgets: the
// preview window shows it, the import writes it.
class ImportPreview final
{
public:
    // The width of TPNOTA.DESCRIZIONE.
    static constexpr int kOperationWidth = 255;

    explicit ImportPreview(TDM &dm) : m_dm(dm) {}

    // Builds the rows; reads the journal, the earlier imports and the contacts.
    void build(const QString &bank, const QString &fileName, const StatementRead &read);

    QString bank() const { return m_bank; }
    QString fileName() const { return m_fileName; }
    QString format() const { return m_format; }
    // What is written where a row has no category or counterpart: the predefined
    // category and "Generica", as the entry editor saves a new entry.
    QString defaultCategory() const { return m_defaultCategory; }

    int size() const { return int(m_rows.size()); }
    const ImportRow &row(int i) const { return m_rows[i]; }
    const QVector<ImportRow> &rows() const { return m_rows; }
    // False, with nothing changed, for a row that cannot be ticked.
    bool setTicked(int i, bool ticked);
    void setCategory(int i, const QString &category);
    void setCounterpart(int i, const QString &counterpart);
    // The due date the row's entry settles (0: none), as the journal matched it.
    void setSettles(int i, int dueDate, const QString &text);

    // After the ticked rows were written: they are in the journal now, unticked.
    void markWritten();

    int tickedCount() const;
    int presentCount() const;
    int probableCount() const;
    int unreadableCount() const;
    // Every replacement of a character the archive cannot hold, once each.
    QStringList replacedCharacters() const;

    // The key of a movement: its date and signed amount, with the bank's reference
    // where there is one and the text otherwise, and the count of equal movements
    // before it in the file. A bank may give one reference to a debit and to its
    // reversal, or to every line of a batch: the reference alone is no identity.
    static QString movementKey(const QString &bank, const StatementMovement &m, int occurrence);
    // The key earlier versions gave a movement with a reference.
    static QString oldReferenceKey(const QString &bank, const QString &reference);

private:
    void markPresent();
    void markClosed();
    void propose();

    TDM &m_dm;
    QString m_bank;
    QString m_fileName;
    QString m_format;
    QString m_defaultCategory;
    QVector<ImportRow> m_rows;
};
