/*
 * Shows the electronic invoice a due date was imported from, as a page of text to read.
 * showForDueDate() gets the imported file by the due date's ID, parses it anew, picks the right
 * invoice in it and runs the window until it is closed; a due date without an imported invoice, or
 * a file that can't be read, ends in a notice instead.
 */
#include "duedates/tffattura.h"

#include "einvoices/invoicefiles.h"
#include "einvoices/invoicehtml.h"
#include "einvoices/invoiceimport.h"
#include "store/tdm.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

TFFattura::TFFattura(const EInvoice &invoice, const QString &fileName, int signatures,
                     QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Fattura Elettronica"));
    setSizeGripEnabled(true);
    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("invoiceText"));
    // The file's texts are escaped; no link of it is followed either.
    m_text->setOpenLinks(false);
    m_text->setOpenExternalLinks(false);
    m_text->setHtml(InvoiceHtml::page(invoice, fileName, signatures));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close =
        buttons->addButton(QStringLiteral("&Chiudi"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("BChiudi"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);
    resize(760, 640);
}

void TFFattura::showForDueDate(int dueDateId, QWidget *parent)
{
    const auto original = InvoiceImport::originalOf(*DM, dueDateId);
    if (!original) {
        DM->Notifica(QStringLiteral("La scadenza non viene da una fattura elettronica importata."));
        return;
    }
    const InvoiceDocument doc = InvoiceFiles::readDocument(original->name, original->bytes);
    // The stored body counts from 1 and doc.invoices from 0: body 2 is invoices[1], while a 0
    // becomes -1 and is refused by the range check below.
    const int body = original->body - 1;
    if (!doc.ok() || body < 0 || body >= doc.invoices.size()) {
        DM->Notifica(QStringLiteral("Il file della fattura non è leggibile: %1").arg(doc.error));
        return;
    }
    TFFattura window(doc.invoices[body], doc.name, doc.signatures, parent);
    window.exec();
}
