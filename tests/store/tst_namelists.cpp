#include "store/namelists.h"
#include "store/query.h"
#include "store/recordwrite.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"
#include "support/archivefixture.h"
#include "support/printers.h"

#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

using List = NameLists::List;
constexpr List kLists[] = {List::Contacts, List::Banks, List::Categories, List::Operations};

} // namespace

// The name lists on a real archive: each read once, and read again exactly when a
// committed change of its table may have changed it.
class NameListsTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
    }

    QList<int> readCounts() const
    {
        QList<int> out;
        for (List l : kLists)
            out << dm->Names->readCount(l);
        return out;
    }
    void readAll() const
    {
        for (List l : kLists)
            dm->Names->names(l);
    }
    // A new row of a list's table through its view, committed or left to fail.
    void addThroughView(TableView &view, const char *column, const QString &name, bool commit)
    {
        try {
            WriteGuard write(view, WriteGuard::OnFailure::DiscardUpdates);
            view.append();
            view.setValue("ID", 900);
            view.setValue(QLatin1String(column), name);
            view.post();
            if (!commit)
                throw std::runtime_error("left without commit");
            write.commit();
        } catch (const std::runtime_error &) {
        }
    }
};

TEST_F(NameListsTest, AListIsReadAgainOnlyAfterACommittedChangeOfItsTable)
{
    const struct
    {
        const char *what;
        std::function<void()> change;
        QList<int> readAgain; // contacts, banks, categories, operations
        List shows;           // the list that then holds "Nuovo nome", when one does
    } cases[] = {
        {"nothing", [] {}, {0, 0, 0, 0}, List::Operations},
        {"a contact by a writer",
         [this] {
             RecordWrite write(*dm, *dm->TSGenerico);
             const int id = write.nextId("TRUBRICA");
             Query::run(write.transaction(),
                        "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (?, 'Nuovo nome')", {id});
             write.note({"TRUBRICA", RecordChange::Kind::Added, id});
             write.commit();
         },
         {1, 0, 0, 0},
         List::Contacts},
        {"a bank through its view",
         [this] { addThroughView(*dm->TBanche, "BANCA", "Nuovo nome", true); },
         {0, 1, 0, 0},
         List::Banks},
        {"a category left without commit",
         [this] { addThroughView(*dm->TDescrizioni, "DESCRIZIONE", "Nuovo nome", false); },
         {0, 0, 0, 0},
         List::Operations},
        {"an operation through its view",
         [this] { addThroughView(*dm->TOperazioni, "OPERAZIONE", "Nuovo nome", true); },
         {0, 0, 0, 1},
         List::Operations},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        readAll();
        const QList<int> before = readCounts();
        QSignalSpy changed(dm->Names, &NameLists::changed);
        c.change();
        readAll();
        QList<int> again;
        for (int i = 0; i < 4; ++i)
            again << readCounts()[i] - before[i];
        EXPECT_EQ(again, c.readAgain);
        EXPECT_EQ(changed.count(), int(std::count(again.begin(), again.end(), 1)));
        if (again.contains(1)) {
            EXPECT_TRUE(dm->Names->names(c.shows).contains("Nuovo nome"));
        }
        EXPECT_FALSE(dm->Names->categories().contains("Nuovo nome"));
    }
}
