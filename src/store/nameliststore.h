#pragma once

#include "store/namelists.h"

#include <QString>

#include <optional>

class RecordWrite;
class TDM;
class Transaction;

// The one writer of the lists of plain names the editors add to as they go: the
// operations (TOPERAZIONI.OPERAZIONE) and the categories (TDESCRIZIONI.DESCRIZIONE),
// one row per name. Each write is noted on TDM::Changes, so the name lists (TDM::Names)
// read the list again.
class NameListStore final
{
public:
    // `list`: Operations or Categories. Without a RecordWrite each call commits on its
    // own, in the list's transaction.
    NameListStore(TDM &dm, NameLists::List list, RecordWrite *write = nullptr);

    // Adds `name` with the next ID unless the list holds it already (as it is spelt):
    // says whether it added it.
    bool add(const QString &name);
    // The name of the row, or nothing when no row has the ID.
    std::optional<QString> load(int id) const;
    // Stores the name anew (`id` 0, with the next ID) or as the row's new name; gives
    // the row's ID. A change or deletion of a name as read (`asRead`) is refused with
    // RowConflictError when another user changed or deleted the row since.
    int save(int id, const QString &name, const std::optional<QString> &asRead = {});
    void remove(int id, const std::optional<QString> &asRead = {});
    // A new row under an ID the next-ID rule gave already (the lists' window takes it
    // when the row is begun, and shows it).
    void addAs(int id, const QString &name);

private:
    Transaction &own() const;

    TDM &m_dm;
    NameLists::List m_list;
    RecordWrite *m_write;
};
