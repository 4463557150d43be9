#pragma once

#include <QDateTime>
#include <QList>

// Which backups of an archive are kept: the newest copy of each of the last `daily`
// days that have one, of the last `weekly` weeks (ISO weeks) and of the last
// `monthly` months, counted among the checked copies; a copy kept by one kind is kept.
// A pure function of the copies' dates and the clock, so that its table of cases
// is the whole of its behaviour.
struct BackupRetention
{
    int daily = 7;
    int weekly = 4;
    int monthly = 12;

    struct Copy
    {
        QDateTime when;
        enum class State { Checked, Failed, Unknown } state = State::Checked;
    };

    // The indexes of `copies` to delete, in increasing order. Never among them:
    // - the newest checked copy, whatever the counts say, so a good copy is always
    //   left;
    // - copies dated after `now`: with a clock set back there is no telling which
    //   date is the true one, so nothing dated in its future is given up;
    // - `keep` (the copy just made), and copies of unknown state (nothing says they
    //   are bad; the user may have put them there).
    // Failed copies go once a checked copy newer than them exists; of those newer than
    // every checked copy, the newest `daily` (at least one) stay.
    QList<int> toDelete(const QList<Copy> &copies, const QDateTime &now, int keep = -1) const;
};
