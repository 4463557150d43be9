/*
 * Keeps up to four name lists in memory and drops one when something says its table may have
 * changed. The constructor joins three sources of such notices: record changes, commits of four
 * view transactions and archive events. Each leads to forget(), which empties the slot and emits
 * the signal; nothing is read until names() is next called.
 */
#include "store/namelists.h"

#include "store/archiveconnection.h"
#include "store/archiveevents.h"
#include "store/recordchanges.h"
#include "store/sharedarchive.h"
#include "store/tdm.h"
#include "store/transaction.h"

namespace {

constexpr NameLists::List kLists[] = {NameLists::List::Contacts, NameLists::List::Banks,
                                      NameLists::List::Categories, NameLists::List::Operations};

} // namespace

NameLists::NameLists(TDM &dm, QObject *parent) : QObject(parent), m_dm(dm)
{
    connect(dm.Changes, &RecordChanges::changed, this,
            [this](const RecordChange &c) { onTable(c.table); });
    // The registries' windows write through their views: a commit of a view's
    // transaction may have changed its list.
    const std::pair<Transaction *, List> writers[] = {{dm.TSTRubrica, List::Contacts},
                                                      {dm.TSTBanche, List::Banks},
                                                      {dm.TSTDescrizioni, List::Categories},
                                                      {dm.TSTOperazioni, List::Operations}};
    for (const auto &[tr, list] : writers) {
        // A lambda cannot portably capture a structured binding before C++20, hence the plain
        // copy.
        const List which = list;
        connect(tr, &Transaction::committed, this, [this, which] { forget(which); });
    }
    connect(dm.Events, &ArchiveEvents::posted, this, [this](const QStringList &names) {
        for (List list : kLists)
            if (names.contains(SharedArchive::eventName(tableOf(list))))
                forget(list);
    });
}

QString NameLists::tableOf(List list)
{
    switch (list) {
    case List::Contacts:
        return QStringLiteral("TRUBRICA");
    case List::Banks:
        return QStringLiteral("TBANCHE");
    case List::Categories:
        return QStringLiteral("TDESCRIZIONI");
    case List::Operations:
        return QStringLiteral("TOPERAZIONI");
    }
    return {};
}

QStringList NameLists::names(List list)
{
    // The enum's value is the index into both arrays, so a new List value needs larger arrays, an
    // entry in kLists and a case in both switches.
    std::optional<QStringList> &kept = m_lists[size_t(list)];
    if (kept)
        return *kept;
    QStringList read;
    switch (list) {
    case List::Contacts:
        read = m_dm.contactNames();
        break;
    case List::Banks:
        read = m_dm.bankNames();
        break;
    case List::Categories:
        read = m_dm.categoryNames();
        break;
    case List::Operations:
        read = m_dm.operationNames();
        break;
    }
    // Reached only once the read has returned: if it throws, the slot stays empty and the count
    // unchanged, and the next call tries again.
    ++m_reads[size_t(list)];
    kept = read;
    return read;
}

void NameLists::onTable(const QString &table)
{
    for (List list : kLists)
        if (table == tableOf(list))
            forget(list);
}

void NameLists::forget(List list)
{
    // A list not held emits nothing, so two notices for one change signal once unless the list was
    // read in between. The slot is emptied before the signal, so a slot function calling names()
    // gets a fresh read.
    std::optional<QStringList> &kept = m_lists[size_t(list)];
    if (!kept)
        return;
    kept.reset();
    emit changed(list);
}

void NameLists::forgetAll()
{
    for (List list : kLists)
        forget(list);
}

void NameLists::forgetUnannounced()
{
    if (!m_dm.Database->isOnServer())
        return;
    const QStringList announced = SharedArchive::eventNames();
    for (List list : kLists)
        if (!announced.contains(SharedArchive::eventName(tableOf(list))))
            forget(list);
}
