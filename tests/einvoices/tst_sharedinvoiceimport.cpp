/*
 * Repeats the path from preview through write to undo on a server archive, with a foreign row
 * already in the due dates table. It checks that the import's IDs do not collide with that row and
 * that undo removes the import's rows alone.
 */
#include "einvoices/invoiceimport.h"
#include "einvoices/invoicepreview.h"
#include "einvoices/ownbusiness.h"
#include "invoicesamples.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/printers.h"
#include "support/serverfixture.h"

#include <gtest/gtest.h>

using namespace InvoiceSamples;

namespace {

// The import on an archive of the Firebird server, where IDs come from the server's
// generators and another program may write the same tables.
class SharedInvoiceImportTest : public SharedSessionFixture
{
};

TEST_F(SharedInvoiceImportTest, ImportsAndTakesBackOnTheServer)
{
    // The commit makes the number visible to other connections and keeps it through a later
    // rollback; the preview then reads it in the new transaction.
    OwnBusiness::setVatNumber(*dm->TSGenerico, QString::fromLatin1(kOwnVat));
    dm->TSGenerico->commit();
    dm->TSGenerico->start();
    // Another program's due date, written meanwhile.
    exec(path, "INSERT INTO TSCADENZE (ID, DESCRIZIONE, DATA, COMPLETATO, IMPORTO) VALUES "
               "(1, 'Affitto', '2024-04-01', 0, 800)");
    InvoicePreview p;
    p.build(*dm->TSGenerico,
            InvoiceFiles::readFiles(
                {write(folder(), QStringLiteral("a.xml"), twoInstalments()),
                 write(folder(), QStringLiteral("b.xml"),
                       document(supplier(), own(), {{"200", "2024-03-30", "50.00"}}))}),
            OwnBusiness::vatNumber(*dm->TSGenerico));
    const InvoiceImport::Result r = InvoiceImport::write(*dm, p);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.dueDates, 3);
    EXPECT_EQ(r.contacts, 1);
    const QList<QVariantList> ids = rows(path, "SELECT ID FROM TSCADENZE ORDER BY ID");
    // Two instalments from the first file, one due date from the second and the foreign row make
    // four.
    ASSERT_EQ(ids.size(), 4);
    // A set drops duplicates, so four entries mean that no ID was given twice.
    QSet<int> distinct;
    for (const QVariantList &id : ids)
        distinct.insert(id[0].toInt());
    EXPECT_EQ(distinct.size(), 4);
    EXPECT_EQ(InvoiceImport::undo(*dm, r.importId), QString());
    // The foreign row keeps its ID 1, while the contact shared by both invoices goes with the
    // import that created it.
    EXPECT_EQ(rows(path, "SELECT ID FROM TSCADENZE"), (QList<QVariantList>{{1}}));
    EXPECT_EQ(firstRow(path, "SELECT COUNT(*) FROM TRUBRICA")[0].toInt(), 0);
}

} // namespace
