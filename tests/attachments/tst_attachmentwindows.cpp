#include "attachments/attachmentlist.h"
#include "attachments/attachmentviewer.h"
#include "attachmentscore/attachmentstore.h"
#include "duedates/tfscadenze.h"
#include "duedatescore/duedatestore.h"
#include "einvoices/invoicesamples.h"
#include "journal/tfpnota.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/filesizelimit.h"
#include "support/printers.h"
#include "support/windowdriver.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace {

QByteArray pdfOfPages(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter p(&writer);
    QFont big = p.font();
    big.setPointSize(28);
    p.setFont(big);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        p.drawText(QRect(0, 0, writer.width(), writer.height() / 4), Qt::AlignCenter,
                   QStringLiteral("Fattura n. 12 - pagina %1").arg(i + 1));
        p.drawRect(QRect(writer.width() / 10, writer.height() / 4, writer.width() * 8 / 10,
                         writer.height() / 3));
    }
    p.end();
    return bytes;
}

QByteArray picture(const char *format)
{
    // A small receipt: a few lines of text on white.
    QImage image(240, 320, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.drawText(20, 30, QStringLiteral("BAR CENTRALE"));
        p.drawText(20, 60, QStringLiteral("Caffè            1,20"));
        p.drawText(20, 80, QStringLiteral("Brioche          1,50"));
        p.drawLine(20, 95, 220, 95);
        p.drawText(20, 115, QStringLiteral("TOTALE           2,70"));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Under TACCURO_SCREENSHOTS (a folder) a picture of the window, to look at.
void keepPicture(QWidget &window, const char *name)
{
    const QString shots = qEnvironmentVariable("TACCURO_SCREENSHOTS");
    if (shots.isEmpty())
        return;
    // Pages are rendered on a thread of their own: a moment for them to arrive (a
    // picture to look at, nothing is checked on it).
    QTest::qWait(1000);
    window.grab().save(shots + QLatin1Char('/') + QLatin1String(name));
}

QStringList shownNames(const AttachmentList &list)
{
    QStringList out;
    for (int i = 0; i < list.view()->topLevelItemCount(); ++i)
        out << list.view()->topLevelItem(i)->text(0);
    return out;
}

} // namespace

class AttachmentWindowsTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
    }

    QString fileWith(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(folder()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QList<QVariantList> stored()
    {
        return rows(archive(), "SELECT S.DESCRIZIONE, A.NOME, A.TIPO FROM TALLEGATI A JOIN "
                               "TSCADENZE S ON S.ID = A.IDTABELLA WHERE A.TABELLA = 'TSCADENZE' "
                               "ORDER BY A.ID");
    }

    DueDate rent()
    {
        DueDate d = TFScadenze::newDueDate();
        d.description = QStringLiteral("Affitto");
        return DueDateStore(*dm).save(d);
    }
};

// Documents picked, dropped or removed in the editor reach the archive with its save,
// and only then; the user is asked before a removal.
TEST_F(AttachmentWindowsTest, TheDueDateEditorSavesItsDocumentsWithIt)
{
    const QByteArray pdf = pdfOfPages(1);
    const QString a = fileWith(QStringLiteral("avviso.pdf"), pdf);
    const QString b = fileWith(QStringLiteral("bolletta.png"), picture("PNG"));
    const QString c = fileWith(QStringLiteral("contratto.xml"), "<?xml version=\"1.0\"?><c/>");
    const DueDate due = rent();
    {
        TFScadenze e(due);
        ASSERT_TRUE(showActive(&e));
        user->manyFileAnswers.enqueue({a, b});
        e.attachments()->addButton()->click();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(c), QUrl::fromLocalFile(a)});
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Offered to the editor's own handling of drops, as a drag from the desktop ends.
        static_cast<QObject *>(e.attachments())->eventFilter(&e, &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(shownNames(*e.attachments()),
                  (QStringList{"avviso.pdf", "bolletta.png", "contratto.xml"}));
        keepPicture(e, "tfscadenze-allegati.png");
        // The file dropped twice is refused with its reason, the others are taken.
        EXPECT_EQ(user->notices, QStringList{"Il documento \"avviso.pdf\" è già allegato: ha lo "
                                             "stesso contenuto di \"avviso.pdf\"."});
        EXPECT_TRUE(stored().isEmpty());
        EXPECT_FALSE(e.isClean());
        ASSERT_TRUE(e.save());
    }
    EXPECT_EQ(stored(), (QList<QVariantList>{{"Affitto", "avviso.pdf", "PDF"},
                                             {"Affitto", "bolletta.png", "PNG"},
                                             {"Affitto", "contratto.xml", "XML"}}));

    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "cancelled");
        TFScadenze e(*DueDateStore(*dm).load(due.id));
        ASSERT_TRUE(showActive(&e));
        AttachmentList &list = *e.attachments();
        EXPECT_EQ(list.view()->topLevelItem(0)->text(2),
                  QDate::currentDate().toString("dd/MM/yyyy"));
        list.view()->setCurrentItem(list.view()->topLevelItem(1));
        user->confirmations.clear();
        user->confirmAnswers.enqueue(false);
        list.removeButton()->click();
        EXPECT_EQ(user->confirmations, QStringList{"Rimuovere il documento \"bolletta.png\"?"});
        user->confirmAnswers.enqueue(true);
        list.removeButton()->click();
        EXPECT_EQ(shownNames(list), (QStringList{"avviso.pdf", "contratto.xml"}));
        if (save)
            ASSERT_TRUE(e.save());
        else
            e.BAnnullaClick();
    }
    EXPECT_EQ(stored(), (QList<QVariantList>{{"Affitto", "avviso.pdf", "PDF"},
                                             {"Affitto", "contratto.xml", "XML"}}));
}

// The entry editor writes its documents in the entry's own save: a new entry's
// documents belong to the ID it gets.
TEST_F(AttachmentWindowsTest, TheEntryEditorSavesItsDocumentsWithTheNewEntry)
{
    JournalEntry proposal;
    proposal.date = QDate::currentDate();
    proposal.operation = QStringLiteral("Cancelleria");
    proposal.cashOut = Money::fromCents(1990);
    TFPNota e(proposal);
    ASSERT_TRUE(showActive(&e));
    ASSERT_TRUE(e.attachments()->addFiles(
        {fileWith("scontrino.jpg", picture("JPEG")), fileWith("fattura.pdf", pdfOfPages(1))}));
    ASSERT_TRUE(e.save()) << user->notices.join(" | ").toStdString();
    EXPECT_EQ(rows(archive(), "SELECT P.DESCRIZIONE, A.NOME, A.TIPO FROM TALLEGATI A JOIN TPNOTA P "
                              "ON P.ID = A.IDTABELLA WHERE A.TABELLA = 'TPNOTA' ORDER BY A.ID"),
              (QList<QVariantList>{{"Cancelleria", "scontrino.jpg", "JPEG"},
                                   {"Cancelleria", "fattura.pdf", "PDF"}}));
    EXPECT_EQ(e.attachments()->view()->topLevelItem(0)->text(2),
              QDate::currentDate().toString("dd/MM/yyyy"));
    keepPicture(e, "tfpnota-allegati.png");

    // A document the writer refuses at the save takes the new entry back with it.
    TFPNota refused(proposal);
    ASSERT_TRUE(showActive(&refused));
    ASSERT_TRUE(refused.attachments()->addFiles({fileWith("grande.pdf", QByteArray(4000, 'g'))}));
    dm->settings().setValue(QStringLiteral("Attachments/MaxSizeMB"), QStringLiteral("0.001"));
    EXPECT_THROW(refused.save(), AttachmentRefusal);
    EXPECT_EQ(rows(archive(), "SELECT COUNT(*) FROM TPNOTA WHERE DESCRIZIONE = 'Cancelleria'"),
              (QList<QVariantList>{{1}}));
    EXPECT_EQ(shownNames(*refused.attachments()), QStringList{"grande.pdf"});
}

// Past the archive's total of documents the settings name, adding asks first.
TEST_F(AttachmentWindowsTest, AGrowingArchiveIsToldBeforeDocumentsAreAdded)
{
    dm->settings().setValue(QStringLiteral("Attachments/ArchiveWarningMB"), QStringLiteral("1"));
    TFScadenze e(TFScadenze::newDueDate());
    const QString small = fileWith("piccolo.pdf", QByteArray(1000, 's'));
    const QString big = fileWith("grande.pdf", QByteArray(1024 * 1024, 'g'));
    EXPECT_TRUE(e.attachments()->addFiles({small}));
    EXPECT_TRUE(user->confirmations.isEmpty());
    user->confirmAnswers.enqueue(false);
    EXPECT_FALSE(e.attachments()->addFiles({big}));
    ASSERT_EQ(user->confirmations.size(), 1);
    EXPECT_TRUE(user->confirmations[0].startsWith(
        "I documenti dell'archivio arriveranno a 1,0 MB, oltre i 1,0 MB indicati"))
        << user->confirmations[0].toStdString();
    EXPECT_EQ(shownNames(*e.attachments()), QStringList{"piccolo.pdf"});
    user->confirmAnswers.enqueue(true);
    EXPECT_TRUE(e.attachments()->addFiles({big}));
    EXPECT_EQ(shownNames(*e.attachments()), (QStringList{"piccolo.pdf", "grande.pdf"}));
}

// A save the documents cannot pass stores nothing, the due date included, and the
// editor keeps what was typed and picked.
TEST_F(AttachmentWindowsTest, ADocumentRefusedAtTheSaveStopsTheWholeSave)
{
    TFScadenze e(TFScadenze::newDueDate());
    ASSERT_TRUE(showActive(&e));
    e.descriptionBox()->setPlainText(QStringLiteral("Assicurazione"));
    ASSERT_TRUE(e.attachments()->addFiles({fileWith("polizza.pdf", QByteArray(4000, 'x'))}));
    // The limit lowered since the file was picked: the writer holds it.
    dm->settings().setValue(QStringLiteral("Attachments/MaxSizeMB"), QStringLiteral("0.001"));
    EXPECT_THROW(e.save(), AttachmentRefusal);
    EXPECT_EQ(rows(archive(), "SELECT COUNT(*) FROM TSCADENZE WHERE DESCRIZIONE = 'Assicurazione'"),
              (QList<QVariantList>{{0}}));
    EXPECT_EQ(shownNames(*e.attachments()), QStringList{"polizza.pdf"});
    EXPECT_TRUE(e.isVisible());
}

// Each kind is shown as what its bytes are; what cannot be shown says so and can
// still be saved.
TEST_F(AttachmentWindowsTest, TheViewerShowsEachKindAsItIs)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *shown;
        QString message;
    } cases[] = {
        {"fattura.pdf", pdfOfPages(3), "pdf", {}},
        {"scontrino.png", picture("PNG"), "picture", {}},
        {"scontrino.jpg", picture("JPEG"), "picture", {}},
        {"scansione.tif", picture("TIFF"), "picture", {}},
        {"dati.xml", "<?xml version=\"1.0\"?><a><b>1</b></a>", "text", {}},
        {"rotto.pdf", "%PDF-1.4\nnient'altro", "message",
         "Il documento \"rotto.pdf\" non può essere mostrato: il PDF è danneggiato o protetto "
         "da una password.\nCon \"Salva copia…\" lo si può salvare e aprire con un altro "
         "programma."},
        {"rotta.png", "\x89PNG\r\n\x1a\nrotta", "message",
         "Il documento \"rotta.png\" non può essere mostrato: l'immagine è danneggiata o di un "
         "formato che il programma non legge.\nCon \"Salva copia…\" lo si può salvare e aprire "
         "con un altro programma."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AttachmentViewer v(QString::fromUtf8(c.name), c.bytes);
        EXPECT_EQ(v.shown(), c.shown);
        EXPECT_EQ(v.messageText(), c.message);
        EXPECT_TRUE(v.saveCopyButton()->isEnabled());
    }

    {
        AttachmentViewer picture(QStringLiteral("scontrino.png"), ::picture("PNG"));
        ASSERT_TRUE(showActive(&picture));
        keepPicture(picture, "viewer-picture.png");
    }
    // An electronic invoice reads as its page; other XML as itself, one element a line.
    const AttachmentViewer invoice(QStringLiteral("IT01234567890_00001.xml"),
                                   InvoiceSamples::twoInstalments("77/A"));
    EXPECT_TRUE(invoice.shownText().contains("77/A")) << invoice.shownText().toStdString();
    EXPECT_FALSE(invoice.shownText().contains("<FatturaElettronica"));
    const AttachmentViewer xml(QStringLiteral("dati.xml"), "<a><b>1</b></a>");
    EXPECT_EQ(xml.shownText(), QStringLiteral("<a>\n  <b>1</b>\n</a>"));

    AttachmentViewer pdf(QStringLiteral("fattura.pdf"), pdfOfPages(3));
    ASSERT_TRUE(showActive(&pdf));
    keepPicture(pdf, "viewer-pdf.png");
    EXPECT_EQ(pdf.pageCount(), 3);
    pdf.nextPage();
    pdf.nextPage();
    pdf.nextPage(); // past the last: stays there
    EXPECT_EQ(pdf.currentPage(), 2);
    pdf.previousPage();
    EXPECT_EQ(pdf.currentPage(), 1);
    const double before = pdf.zoom();
    pdf.zoomIn();
    EXPECT_GT(pdf.zoom(), before);
    pdf.zoomOut();
    pdf.zoomOut();
    EXPECT_LT(pdf.zoom(), before);
}

// A file that is none of the kinds shown goes to the desktop's program, once the user
// agrees, as a file of the same name and bytes.
TEST_F(AttachmentWindowsTest, OtherFilesGoToTheDesktopAfterAQuestion)
{
    const QByteArray bytes = "PK\x03\x04 un foglio di calcolo";
    for (const bool agreed : {false, true}) {
        SCOPED_TRACE(agreed ? "agreed" : "refused");
        user->confirmations.clear();
        user->urls.clear();
        user->confirmAnswers.enqueue(agreed);
        EXPECT_EQ(AttachmentViewer::openDocument(QStringLiteral("conti.xlsx"), bytes, nullptr),
                  nullptr);
        EXPECT_EQ(user->confirmations,
                  QStringList{"Il documento \"conti.xlsx\" non è un PDF, un'immagine o un XML: "
                              "aprirlo con il programma del sistema?"});
        ASSERT_EQ(user->urls.size(), agreed ? 1 : 0);
        if (agreed) {
            const QString path = QUrl(user->urls[0]).toLocalFile();
            EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("conti.xlsx"));
            EXPECT_TRUE(path.startsWith(dm->tempFolder()));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), bytes);
        }
    }
    // A name another program stored with folders in it stays inside the folder.
    user->urls.clear();
    user->confirmAnswers.enqueue(true);
    AttachmentViewer::openDocument(QStringLiteral("../../fuori.txt"), bytes, nullptr);
    ASSERT_EQ(user->urls.size(), 1);
    EXPECT_TRUE(QUrl(user->urls[0]).toLocalFile().startsWith(dm->tempFolder()));
    EXPECT_TRUE(user->urls[0].endsWith("/fuori.txt"));
}

// A copy is written whole or not at all: on a full disk the file it would replace
// stays as it was, and the user is told.
TEST_F(AttachmentWindowsTest, ASavedCopyIsWholeOrNotWritten)
{
    const QByteArray document(64 * 1024, 'd');
    const QString target = fileWith(QStringLiteral("copia.pdf"), "vecchio");
    user->fileAnswers.enqueue(target);
    AttachmentViewer::saveCopy(QStringLiteral("fattura.pdf"), document);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), document);
    f.close();

    fileWith(QStringLiteral("copia.pdf"), "vecchio");
    user->fileAnswers.enqueue(target);
    {
        const FileSizeLimit full(16 * 1024);
        AttachmentViewer::saveCopy(QStringLiteral("fattura.pdf"), document);
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("vecchio"));
    ASSERT_EQ(user->notices.size(), 1);
    EXPECT_TRUE(user->notices[0].startsWith("La copia di \"fattura.pdf\" non è stata salvata: "))
        << user->notices[0].toStdString();
    EXPECT_EQ(QDir(folder()).entryList({"copia*"}, QDir::Files), QStringList{"copia.pdf"});
}
