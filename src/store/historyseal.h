#pragma once

#include <QString>
#include <QStringList>

class TDM;
class Transaction;

// The keyed chain that makes the journal's history (`TSTORICO`) and the closings
// (`TCHIUSURE`) tamper-evident. Triggers write those rows and cannot know the
// password, so the program chains them: each row's IMPRONTA is the HMAC-SHA256 of the
// row before's IMPRONTA and the row's own columns, under a key that only the archive
// password opens (`TSIGILLO`: a random key kept XORed with one derived from the
// password by PBKDF2 with a salt of its own). `TSIGILLO` also holds, under the same
// key, where each chain ends, how many rows it has, the closing date of its last
// closing and the reopening password's verifier, so that a deleted, changed or forged row, a chain
// cut short and a closing date moved behind the program's back are all told at the next opening.
// The program seals the closings it writes in their own transaction and the history's new rows at
// each opening, after checking what was sealed before; a break is recorded and shown
// until the user acknowledges it with the password, and never repaired in silence.
class HistorySeal final
{
public:
    explicit HistorySeal(TDM &dm) : m_dm(dm) {}

    // Opens the key with the archive password just accepted and keeps it for the
    // session. On the first opening of an archive, makes the seal and seals every
    // row there is. False when the seal does not open with this password (made with
    // another one, or altered).
    bool unlock(const QString &password);
    static bool unlocked();
    // True once unlock was tried since the last forget(), opened or not.
    static bool tried();
    static void lock();
    // Locks and forgets that unlock was tried.
    static void forget();
    // After a change of the archive password: the same key, opened by the new one.
    void rewrap(const QString &newPassword);

    // The check at opening: one text for each alteration, naming what and from where;
    // empty when the archive is sound, and then the history's new rows are sealed.
    // The older rows are checked a slice at each opening (about `budgetMs`), the
    // ends of both chains, their counts and the closing date at every one.
    QStringList check(int budgetMs = 600);
    // During a session: seals the history's rows written since, once the chain's end
    // is as sealed; true when it sealed any. A break is left to the next opening.
    bool extend();
    // Seals the closings written in `tr` (the program's own), before its commit.
    static void sealClosings(Transaction &tr);
    // Seals the reopening password just written in `tr`, before its commit.
    static void sealReopening(Transaction &tr);

    // A break found and not acknowledged yet, empty when none.
    QString pendingBreak() const;
    // Says a break in the history and in taccuro.log, and keeps it until acknowledged;
    // the same break found again is not written twice.
    void recordBreak(const QStringList &problems);
    // With the archive password: the archive is taken as it is now (the rows found
    // altered stay so and are no longer reported), the acknowledgement is recorded in
    // the history. False, with nothing changed, for a wrong password.
    bool acknowledge(const QString &password);

    // The words of the break: "Lo storico dell'archivio è stato alterato: …".
    static QString breakText(const QStringList &problems);

private:
    TDM &m_dm;
};
