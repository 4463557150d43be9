/*
 * Checks that the documents of a journal entry are named in both outputs of the journal list. Two
 * entries are saved, the first with two documents, and the list window builds one JournalReport
 * from them. That report is written as a PDF, whose text is extracted, and as a spreadsheet, whose
 * bytes are searched directly.
 */
#include "attachmentscore/attachmentstore.h"
#include "journal/journalreport.h"
#include "journal/tfelencopnota.h"
#include "journalcore/journalstore.h"
#include "reports/spreadsheetwriter.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/pdftools.h"
#include "support/printers.h"
#include "support/windowdriver.h"

#include <QFile>

// The printed journal and its spreadsheet name each entry's documents after its
// operation; entries without documents read as before.
class DocumentsReportTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        ASSERT_TRUE(m_out.isValid());
        openSession();
    }
    QTemporaryDir m_out;
};

TEST_F(DocumentsReportTest, TheJournalAndItsSpreadsheetNameTheDocuments)
{
    int ids[2] = {};
    for (int i = 0; i < 2; ++i) {
        JournalEntry e;
        // The window below is given no dates, so the entries carry today's and the test relies on
        // the range it starts with taking that in.
        e.date = QDate::currentDate();
        e.operation = i ? QStringLiteral("Pane") : QStringLiteral("Affitto");
        e.cashOut = Money::fromCents(1000);
        ids[i] = JournalStore(*dm).save(e).id;
    }
    for (const char *name : {"contratto.pdf", "ricevuta.png"}) {
        AttachmentFile f;
        f.name = QString::fromLatin1(name);
        // The name is part of the bytes because one entry refuses two documents with the same
        // content.
        f.bytes = QByteArray("documento ") + name;
        AttachmentStore(*dm).add(AttachmentOwner::Entry, ids[0], f);
    }
    dm->TSTPNota->commit();
    TFElencoPNota r;
    ASSERT_TRUE(showActive(&r));
    const JournalReport report = r.report();

    const QString pdf = m_out.filePath("prima-nota.pdf");
    ASSERT_TRUE(report.writePdf(pdf).ok);
    // A long operation may wrap on the page; simplified() turns line breaks and runs of blanks
    // into single spaces, so the phrase can be matched whole.
    const QString text = PdfTools::text(pdf, {"-raw"}).simplified();
    EXPECT_TRUE(text.contains("Affitto - (Allegati: contratto.pdf, ricevuta.png)"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Pane")) << text.toStdString();
    EXPECT_FALSE(text.contains("Pane (Allegati")) << text.toStdString();

    const QString sheet = m_out.filePath("prima-nota.xls");
    ASSERT_TRUE(SpreadsheetWriter::write(*report.spreadsheet(), sheet, nullptr).ok);
    QFile f(sheet);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(xml.contains("Affitto - (Allegati: contratto.pdf, ricevuta.png)"));
    EXPECT_FALSE(xml.contains("Pane (Allegati"));
}
