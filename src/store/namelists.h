#pragma once

#include <QObject>
#include <QStringList>

#include <array>
#include <optional>

class TDM;

// The names the windows offer in their lists: contacts, banks, categories and
// operations, each read from the archive once and kept until its table changes. A
// list is read again after this program committed a change of its table (a writer's
// notice on TDM::Changes, or the commit of the view that writes the table), after
// another program's change on a server archive (the archive's event, where the table
// has one), when the archive is attached again, or when a window asks (forget()),
// having shown the user the table's own window.
class NameLists final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NameLists)
public:
    enum class List { Contacts, Banks, Categories, Operations };

    explicit NameLists(TDM &dm, QObject *parent = nullptr);

    // Contacts, categories and operations by name; banks in the archive's order.
    QStringList names(List list);
    QStringList contacts() { return names(List::Contacts); }
    QStringList banks() { return names(List::Banks); }
    QStringList categories() { return names(List::Categories); }
    QStringList operations() { return names(List::Operations); }

    // The list is read again at its next use.
    void forget(List list);
    void forgetAll();
    // The lists no archive event tells of when another program changes them (on a
    // server archive, where other programs write): read again at their next use.
    void forgetUnannounced();
    // How often the list was read from the archive.
    int readCount(List list) const { return m_reads[size_t(list)]; }

    static QString tableOf(List list);

signals:
    // The list will be read again: windows that show it take it anew.
    void changed(NameLists::List list);

private:
    void onTable(const QString &table);

    TDM &m_dm;
    std::array<std::optional<QStringList>, 4> m_lists;
    std::array<int, 4> m_reads{};
};
