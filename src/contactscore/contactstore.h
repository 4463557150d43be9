#pragma once

#include "contactscore/contact.h"

#include <QVariantMap>

#include <optional>

class RecordStore;
class RecordWrite;
class TDM;

// The one writer of TRUBRICA. A new contact (ID 0) gets its ID by the next-ID rule
// here and nowhere else; a change or deletion of a contact the caller read (`asRead`)
// is refused with RowConflictError and its Italian message ("La scheda è stata
// modificata da un altro utente: …") when another user changed or deleted it since.
// Each write is announced on TDM::Changes ("TRUBRICA") once committed.
//
// Given a RecordWrite, the store writes inside it and the caller commits it, with
// other rows, in one transaction; without, each call commits on its own (in the
// contacts' transaction, TSTRubrica).
class ContactStore final
{
public:
    explicit ContactStore(TDM &dm, RecordWrite *write = nullptr);

    std::optional<Contact> load(int id) const;
    // Stores the value, new or changed; gives it back as stored, with its ID.
    Contact save(const Contact &value, const std::optional<Contact> &asRead = {});
    void remove(int id, const std::optional<Contact> &asRead = {});

    // The value of a row read by a view of the table (its columns by name), e.g. the
    // current row of a list, to be handed back as `asRead`.
    static Contact fromColumns(const QVariantMap &columns);

private:
    RecordStore records() const;

    TDM &m_dm;
    RecordWrite *m_write;
};
