/*
 * Reads electronic invoice files, previews what they hold and writes the ticked invoices to the
 * database. Picked files become m_documents; rebuild() combines them with the stored VAT number
 * into m_preview, and fill() redraws both lists from it and ends in updateState(). A tick made in
 * the list goes straight back into m_preview, so an import takes its choice from there and not
 * from the widgets. Storing the VAT number, importing and undoing an import each finish with
 * rebuild() when they succeed, because the preview depends on the database as well as on the
 * files.
 */
#include "duedates/tfimportafatture.h"

#include "duedates/tffattura.h"
#include "einvoices/invoicefiles.h"
#include "einvoices/invoiceimport.h"
#include "einvoices/ownbusiness.h"
#include "formats/formats.h"
#include "paymentscore/duedatepayments.h"
#include "store/dberror.h"
#include "store/recordwrite.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"

#include <QBrush>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The order must match the header labels set in the constructor. fill() also relies on TickColumn
// being first and StateColumn last when it sizes the columns.
enum Column {
    TickColumn,
    DirectionColumn,
    CounterpartColumn,
    FiscalColumn,
    TypeColumn,
    NumberColumn,
    DateColumn,
    TotalColumn,
    StateColumn,
    ColumnCount
};

// Marks a mismatch in the state cell and the warning lines; kMuted greys the rows that cannot be
// imported.
const QColor kWarning(160, 0, 0);
const QColor kMuted(120, 120, 120);

QString money(Money amount)
{
    return Formats::money(amount);
}

// Buttons in a QDialog are auto-default unless told otherwise, so Enter in the VAT box would also
// press one of them. Turning that off leaves Enter to the returnPressed connection, which stores
// the number.
QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFImportaFatture::TFImportaFatture(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Importazione Fatture Elettroniche"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    m_EPartitaIva = new QLineEdit(this);
    m_EPartitaIva->setObjectName(QStringLiteral("EPartitaIva"));
    m_EPartitaIva->setMaxLength(30);
    // This filter only limits the characters that can be typed and lets partial or empty text
    // through; whether the number is valid is decided in BMemorizzaClick().
    m_EPartitaIva->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9 .\\-]*")), m_EPartitaIva));
    m_EPartitaIva->setPlaceholderText(QStringLiteral("IT01234567890"));
    auto *vatLabel = new QLabel(QStringLiteral("Partita IVA &dell'azienda :"), this);
    vatLabel->setBuddy(m_EPartitaIva);
    m_BMemorizza = button(QStringLiteral("&Memorizza"), "BMemorizza", this);
    m_BScegli = button(QStringLiteral("&Scegli file..."), "BScegli", this);
    auto *top = new QHBoxLayout;
    top->addWidget(vatLabel);
    top->addWidget(m_EPartitaIva);
    top->addWidget(m_BMemorizza);
    top->addStretch();
    top->addWidget(m_BScegli);

    m_invoices = new QTreeWidget(this);
    m_invoices->setObjectName(QStringLiteral("invoices"));
    m_invoices->setColumnCount(ColumnCount);
    m_invoices->setHeaderLabels(
        {QString(), QStringLiteral("Fattura"), QStringLiteral("Controparte"),
         QStringLiteral("P.IVA / C.F."), QStringLiteral("Tipo"), QStringLiteral("Numero"),
         QStringLiteral("Data"), QStringLiteral("Totale"), QStringLiteral("Stato")});
    m_invoices->setRootIsDecorated(true);
    m_invoices->setUniformRowHeights(true);
    m_invoices->setAllColumnsShowFocus(true);
    m_invoices->header()->setStretchLastSection(true);

    m_unreadableTitle = new QLabel(QStringLiteral("File non leggibili :"), this);
    m_unreadable = new QTreeWidget(this);
    m_unreadable->setObjectName(QStringLiteral("unreadable"));
    m_unreadable->setColumnCount(2);
    m_unreadable->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Motivo")});
    m_unreadable->setRootIsDecorated(false);
    m_unreadable->setMaximumHeight(130);
    m_unreadable->setWordWrap(true);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);
    m_BImporta = button(QStringLiteral("&Importa"), "BImporta", this);
    m_BAnnullaImportazione =
        button(QStringLiteral("&Annulla importazione"), "BAnnullaImportazione", this);
    m_BChiudi = button(QStringLiteral("&Chiudi"), "BChiudi", this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_summary, 1);
    bottom->addWidget(m_BAnnullaImportazione);
    bottom->addWidget(m_BImporta);
    bottom->addWidget(m_BChiudi);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_invoices, 1);
    layout->addWidget(m_unreadableTitle);
    layout->addWidget(m_unreadable);
    layout->addLayout(bottom);
    setMinimumSize(760, 460);
    resize(1000, 620);

    connect(m_BMemorizza, &QPushButton::clicked, this, &TFImportaFatture::BMemorizzaClick);
    connect(m_BScegli, &QPushButton::clicked, this, &TFImportaFatture::BScegliClick);
    connect(m_BImporta, &QPushButton::clicked, this, &TFImportaFatture::BImportaClick);
    connect(m_BAnnullaImportazione, &QPushButton::clicked, this,
            &TFImportaFatture::BAnnullaImportazioneClick);
    connect(m_BChiudi, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_EPartitaIva, &QLineEdit::returnPressed, this, &TFImportaFatture::BMemorizzaClick);
    // itemChanged also fires for every text, colour and check state that fill() sets, hence the
    // m_filling test. Child lines put their text in column 0, the same as TickColumn, so they are
    // told apart by having a parent.
    connect(m_invoices, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (m_filling || column != TickColumn || item->parent())
            return;
        m_preview.setTicked(item->data(TickColumn, Qt::UserRole).toInt(),
                            item->checkState(TickColumn) == Qt::Checked);
        updateState();
    });
    connect(m_invoices, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item, int) { showInvoice(item); });

    // This has to come after all the widgets exist, since rebuild() fills them. No documents are
    // read yet, so the window starts with empty lists and the unreadable part hidden.
    m_EPartitaIva->setText(OwnBusiness::vatNumber(*DM->TSGenerico));
    rebuild();
}

void TFImportaFatture::BScegliClick()
{
    // A cancelled choice gives no paths and leaves the current list as it was. The dialog opens in
    // the folder of the last files read.
    const QStringList paths = DM->dialogs().openFileNames(QStringLiteral("Fatture Elettroniche"),
                                                          m_folder, InvoiceFiles::fileFilter());
    if (!paths.isEmpty())
        openFiles(paths);
}

// The list must hold at least one path, because its first entry gives the folder to remember. The
// new documents replace those read before; they are not added to them.
void TFImportaFatture::openFiles(const QStringList &paths)
{
    m_folder = QFileInfo(paths.first()).absolutePath();
    m_documents = InvoiceFiles::readFiles(paths);
    rebuild();
}

// Stores the number typed in the box, also when Enter is pressed there. On an invalid number or a
// database error the preview is left alone and the typed text stays for another attempt.
void TFImportaFatture::BMemorizzaClick()
{
    const QString vat = m_EPartitaIva->text();
    if (!OwnBusiness::isValidVatNumber(vat)) {
        DM->Notifica(QStringLiteral("Partita IVA non valida: scrivere le 11 cifre, o il codice "
                                    "del paese seguito dal numero (IT01234567890)."));
        m_EPartitaIva->setFocus();
        return;
    }
    try {
        Transaction &tr = *DM->TSGenerico;
        // A DbError leaves this block before commit() is reached, so the box and the preview are
        // refreshed only after a completed write.
        WriteGuard write(tr);
        OwnBusiness::setVatNumber(tr, vat);
        write.commit(true);
    } catch (const DbError &e) {
        DM->Notifica(
            QStringLiteral("La partita IVA non è stata memorizzata:\n%1").arg(e.message()));
        return;
    }
    // The box is filled from the archive rather than from the typed text, so it shows the same
    // number that rebuild() goes on to use.
    m_EPartitaIva->setText(OwnBusiness::vatNumber(*DM->TSGenerico));
    rebuild();
}

// Works from the documents already in memory, so the files are not read again after an import, an
// undo or a new VAT number.
void TFImportaFatture::rebuild()
{
    m_preview.build(*DM->TSGenerico, m_documents, OwnBusiness::vatNumber(*DM->TSGenerico));
    fill();
}

// Draws one top-level row per invoice, with child lines for its instalments and warnings, and then
// the list of unreadable files. It has to follow each build of m_preview, because the rows refer
// to invoices by position.
void TFImportaFatture::fill()
{
    m_filling = true;
    m_invoices->clear();
    const QList<PreviewInvoice> &list = m_preview.invoices();
    for (int i = 0; i < list.size(); ++i) {
        const PreviewInvoice &p = list[i];
        const EInvoice &inv = p.invoice;
        const EInvoiceParty &c = p.counterpart();
        auto *item = new QTreeWidgetItem(m_invoices);
        // The position in m_preview.invoices() is the link back from a row: the tick handler and
        // showInvoice() both read it from here.
        item->setData(TickColumn, Qt::UserRole, i);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Without this flag the box is still drawn, but the user cannot change it.
        if (p.canImport())
            flags |= Qt::ItemIsUserCheckable;
        item->setFlags(flags);
        item->setCheckState(TickColumn, p.ticked ? Qt::Checked : Qt::Unchecked);
        // While it is not known which side of the invoice is the business, the direction is "?"
        // and the next column names both parties, seller first, instead of the counterpart.
        item->setText(DirectionColumn, !p.placed    ? QStringLiteral("?")
                                       : p.received ? QStringLiteral("Ricevuta")
                                                    : QStringLiteral("Emessa"));
        item->setText(CounterpartColumn,
                      p.placed ? c.name : inv.seller.name + QStringLiteral(" → ") + inv.buyer.name);
        // The VAT number comes first; the tax code stands in for a party that has none.
        item->setText(FiscalColumn, c.vatNumber().isEmpty() ? c.taxCode : c.vatNumber());
        item->setText(TypeColumn, EInvoiceCodes::typeName(inv.type));
        item->setToolTip(TypeColumn, inv.type);
        item->setText(NumberColumn, inv.number);
        item->setText(DateColumn, Formats::date(inv.date));
        item->setText(TotalColumn, money(inv.signedTotal()));
        item->setTextAlignment(TotalColumn, Qt::AlignRight | Qt::AlignVCenter);
        QString state = p.state();
        // The whole reason is a line of its own under the instalments.
        if (!p.mismatch.isEmpty() && state.isEmpty())
            state = QStringLiteral("da controllare");
        item->setText(StateColumn, state);
        // The whole row is greyed first and the state cell coloured after it, so a mismatch stays
        // red even on a row that cannot be imported.
        if (!p.canImport()) {
            for (int col = 0; col < ColumnCount; ++col)
                item->setForeground(col, QBrush(kMuted));
        }
        if (!p.mismatch.isEmpty())
            item->setForeground(StateColumn, QBrush(kWarning));

        // Instalments are numbered from 1 for the reader: with n = 3, the pass with r = 1 writes
        // "Rata 2 di 3". Payment mode and IBAN are added when present.
        const int n = int(inv.instalments.size());
        for (int r = 0; r < n; ++r) {
            const EInvoiceInstalment &part = inv.instalments[r];
            QString line =
                QStringLiteral("Rata %1 di %2: scadenza %3, %4")
                    .arg(r + 1)
                    .arg(n)
                    .arg(Formats::date(part.dueDate(inv.date)), money(inv.withSign(part.amount)));
            if (!part.mode.isEmpty())
                line += QStringLiteral(", ") + EInvoiceCodes::paymentMode(part.mode);
            if (!part.iban.isEmpty())
                line += QStringLiteral(", IBAN ") + part.iban;
            auto *child = new QTreeWidgetItem(item, {line});
            child->setFlags(Qt::ItemIsEnabled);
        }
        // An invoice without instalments still gets a child line, announcing a single due date on
        // the invoice's own date for the amount to pay.
        if (n == 0) {
            auto *child = new QTreeWidgetItem(
                item, {QStringLiteral("Senza dati di pagamento: una scadenza al %1 di %2")
                           .arg(Formats::date(inv.date), money(inv.withSign(inv.amountToPay())))});
            child->setFlags(Qt::ItemIsEnabled);
        }
        // A copy, so that the mismatch can be put ahead of the invoice's own warnings without
        // changing the preview.
        QStringList warnings = inv.warnings;
        if (!p.mismatch.isEmpty())
            warnings.prepend(QStringLiteral("Attenzione: ") + p.mismatch);
        for (const QString &w : std::as_const(warnings)) {
            auto *child = new QTreeWidgetItem(item, {w});
            child->setFlags(Qt::ItemIsEnabled);
            child->setForeground(0, QBrush(kWarning));
        }
        // The first column is the narrow tick column, so the child lines must span the row to be
        // readable. Spanning takes effect only on items already in a tree, which these are through
        // their parent.
        for (int c2 = 0; c2 < item->childCount(); ++c2)
            item->child(c2)->setFirstColumnSpanned(true);
    }
    // StateColumn is left out of the sizing because the header stretches the last section to the
    // remaining width.
    m_invoices->expandAll();
    for (int col = TickColumn; col < StateColumn; ++col)
        m_invoices->resizeColumnToContents(col);

    // unreadable() holds positions in documents(), not the documents themselves. The reason is
    // repeated as a tooltip, since it may be longer than its column.
    m_unreadable->clear();
    for (const int d : m_preview.unreadable()) {
        const InvoiceDocument &doc = m_preview.documents()[d];
        auto *item = new QTreeWidgetItem(m_unreadable, {doc.name, doc.error});
        item->setToolTip(1, doc.error);
    }
    m_unreadable->resizeColumnToContents(0);
    const bool anyUnreadable = m_unreadable->topLevelItemCount() > 0;
    m_unreadable->setVisible(anyUnreadable);
    m_unreadableTitle->setVisible(anyUnreadable);
    m_filling = false;
    updateState();
}

// Counts all listed invoices beside the ticked ones. Five invoices with three ticked and one bad
// file give "5 fatture, 3 da importare; 1 file non leggibili", followed by a request for the VAT
// number while none is stored.
QString TFImportaFatture::summaryText() const
{
    const int all = int(m_preview.invoices().size());
    QString text =
        QStringLiteral("%1 fatture, %2 da importare").arg(all).arg(m_preview.tickedCount());
    const int bad = int(m_preview.unreadable().size());
    if (bad > 0)
        text += QStringLiteral("; %1 file non leggibili").arg(bad);
    if (m_preview.ownVat().isEmpty())
        text += QStringLiteral(". Indicare la partita IVA dell'azienda per sapere quali fatture "
                               "sono ricevute e quali emesse.");
    return text;
}

// Runs after each fill and each tick. Whether there is an import to undo is asked of the database
// every time, not remembered here.
void TFImportaFatture::updateState()
{
    m_summary->setText(summaryText());
    m_BImporta->setEnabled(m_preview.tickedCount() > 0);
    m_BAnnullaImportazione->setEnabled(InvoiceImport::lastImport(*DM).has_value());
}

void TFImportaFatture::BImportaClick()
{
    // The slot is public and can be called without the button, so the disabled state alone is not
    // relied on.
    if (m_preview.tickedCount() == 0)
        return;
    // On an error the preview is not rebuilt, so the ticks stay as they were, and m_changed is not
    // set.
    const InvoiceImport::Result r = InvoiceImport::write(*DM, m_preview);
    if (!r.error.isEmpty()) {
        DM->Notifica(r.error);
        return;
    }
    m_changed = true;
    DM->Notifica(r.message());
    rebuild();
}

void TFImportaFatture::BAnnullaImportazioneClick()
{
    // Read again at the click, so the question, the undo and the closing message all speak of the
    // same import.
    const auto last = InvoiceImport::lastImport(*DM);
    if (!last)
        return;
    if (!DM->Conferma(QStringLiteral("Annullare l'importazione del %1 (%2 fatture, %3 scadenze)?")
                          .arg(last->when.toString(QStringLiteral("dd/MM/yyyy HH:mm")))
                          .arg(last->invoices)
                          .arg(last->dueDates)))
        return;
    // The entries that paid its due dates in part stay, without their links.
    const QString error = InvoiceImport::undo(*DM, last->id, [](RecordWrite &write, int dueDate) {
        // Works through the RecordWrite that undo() hands over, so the payment links change in the
        // same write as the due dates.
        DueDatePayments(*DM, write).dueDateRemoved(dueDate);
    });
    if (!error.isEmpty()) {
        DM->Notifica(error);
        return;
    }
    m_changed = true;
    DM->Notifica(
        QStringLiteral("Importazione annullata: %1 scadenze eliminate.").arg(last->dueDates));
    rebuild();
}

// Opens the invoice of the activated row. An instalment or warning line carries no position of its
// own, so the step up to its parent comes before the lookup.
void TFImportaFatture::showInvoice(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (item->parent())
        item = item->parent();
    const int i = item->data(TickColumn, Qt::UserRole).toInt();
    if (i < 0 || i >= m_preview.invoices().size())
        return;
    // p.document is a position in documents(); the file name and the number of signatures come
    // from there, not from the invoice.
    const PreviewInvoice &p = m_preview.invoices()[i];
    const InvoiceDocument &doc = m_preview.documents()[p.document];
    TFFattura window(p.invoice, doc.name, doc.signatures, this);
    window.exec();
}
