#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

class TDM;

// One closing or reopening as `TCHIUSURE` keeps it: the date closed up to after it
// (invalid: nothing closed), the one before, when, by whom and from which machine.
struct ClosingRecord
{
    qint64 id = 0;
    QString action; // "CHIUSO" or "RIAPERTO"
    QDate date;
    QDate previous;
    QDateTime moment;
    QString user;    // the system's user, or the engine's outside the program
    QString machine; // the machine's name, and the address on a server archive
};

// The journal's closing date, as the archive holds it in `TCHIUSURA`: entries dated on
// or before it can no longer be added, changed or deleted (the archive's trigger
// refuses them; the windows say so before they try). Moving the date on closes more
// of the journal; moving it back, or removing it, reopens and needs the archive
// password. No widgets: the window "Chiusura periodo" shows what this reads and asks.
class ClosedPeriod final
{
public:
    explicit ClosedPeriod(TDM &dm) : m_dm(dm) {}

    // The closing date as committed now (read committed), invalid when none is set.
    QDate closedUpTo() const;
    // The refusal for an entry dated `day`, empty when its period is open.
    QString refusalFor(const QDate &day) const;
    // For a window about to change or delete an entry dated `day`: shows the refusal
    // and returns true when its period is closed.
    bool refuses(const QDate &day) const;
    // For an editor about to save the entry with this ID (0: a new one) dated `day`:
    // refuses, as above, a new date in a closed period and an entry whose stored date
    // lies in one (closed, perhaps, since the editor opened).
    bool refusesSaving(qint64 id, const QDate &day) const;
    // The date of the journal's first entry, invalid for an empty journal.
    QDate firstEntryDate() const;

    // What is wrong with `day` as a new closing date ("today" being `today`), empty
    // when it may be set: it must be a date, not after today, not before the first
    // entry.
    QString problemWith(const QDate &day, const QDate &today) const;
    // True when `password` reopens: the reopening password when one is set, otherwise
    // the archive's password (the password window's check).
    bool passwordAccepted(const QString &password) const;
    // Whether a password of its own reopens the journal (kept as a slow verifier in
    // TCHIUSURA.RIAPERTURA).
    bool hasReopeningPassword() const;
    // Sets the reopening password (empty: none, the archive's password reopens) and
    // commits it at once.
    void setReopeningPassword(const QString &password);
    // Every closing and reopening, the latest first.
    QVector<ClosingRecord> closings() const;
    // The text that names what a move from the current date to `day` reopens (an
    // invalid `day`: everything closed so far).
    static QString reopeningText(const QDate &current, const QDate &day);

    // Writes the new closing date (invalid: none) and commits it at once.
    void setClosedUpTo(const QDate &day);

private:
    TDM &m_dm;
};
