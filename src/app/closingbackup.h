#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class TDM;

// The backup of the session's archive when the program closes: decides whether one
// is due, reads the archive's row counts, detaches the archive, then copies, checks
// and prunes off the window's thread under a progress window. A failure is told to
// the user in words and kept in "taccuro.log"; the archive itself is never touched,
// and the program closes all the same.
class ClosingBackup final
{
public:
    struct Outcome
    {
        bool attempted = false; // a backup was due and started
        bool made = false;
        bool checked = false;
        QString copy;
        QString error;
    };

    using Clock = std::function<QDateTime()>;
    // Detaches the data module's archive in any case, as closing does.
    static Outcome run(TDM &dm, const Clock &clock = {});
};
