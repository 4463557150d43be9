#pragma once

#include "duedatescore/duedate.h"

#include <QVariantMap>

#include <optional>

class RecordStore;
class RecordWrite;
class TDM;

// The one writer of TSCADENZE. A new due date (ID 0) gets its ID by the next-ID rule
// here and nowhere else; a change or deletion of a due date the caller read (`asRead`)
// is refused with RowConflictError and its Italian message ("La scadenza è stata
// modificata da un altro utente: …") when another user changed or deleted it since.
// Each write is announced on TDM::Changes ("TSCADENZE") once committed.
//
// Given a RecordWrite, the store writes inside it and the caller commits it, with
// other rows, in one transaction; without, each call commits on its own (in the due
// dates' transaction, TSTScadenze).
class DueDateStore final
{
public:
    explicit DueDateStore(TDM &dm, RecordWrite *write = nullptr);

    std::optional<DueDate> load(int id) const;
    // Stores the value, new or changed; gives it back as stored, with its ID.
    DueDate save(const DueDate &value, const std::optional<DueDate> &asRead = {});
    void remove(int id, const std::optional<DueDate> &asRead = {});

    // The value of a row read by a view of the table (its columns by name), e.g. the
    // current row of a list, to be handed back as `asRead`.
    static DueDate fromColumns(const QVariantMap &columns);

private:
    RecordStore records() const;

    TDM &m_dm;
    RecordWrite *m_write;
};
