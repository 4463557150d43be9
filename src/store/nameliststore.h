#pragma once

#include "store/namelists.h"

#include <QString>

class RecordWrite;
class TDM;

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

private:
    TDM &m_dm;
    NameLists::List m_list;
    RecordWrite *m_write;
};
