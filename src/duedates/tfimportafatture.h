#pragma once

#include "einvoices/invoicepreview.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Importazione Fatture Elettroniche": the business's own VAT number (kept in the
// archive), the invoices of the files picked (".xml", ".xml.p7m", ".zip") with one
// line per instalment and a tick each, and the files that could not be read with
// their reasons. "&Importa" writes the ticked invoices as contacts and due dates in
// one transaction; "&Annulla importazione" takes the last import back.
class TFImportaFatture final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFImportaFatture)
public:
    explicit TFImportaFatture(QWidget *parent = nullptr);

    const InvoicePreview &preview() const { return m_preview; }
    // Reads the files and lists them; what "&Scegli file..." does once they are picked.
    void openFiles(const QStringList &paths);
    QTreeWidget *invoiceList() const { return m_invoices; }
    QTreeWidget *unreadableList() const { return m_unreadable; }
    QLineEdit *vatBox() const { return m_EPartitaIva; }
    QString summaryText() const;
    // Whether anything was written or taken back while the window was open.
    bool changedSchedule() const { return m_changed; }

public slots:
    void BScegliClick();
    void BMemorizzaClick();
    void BImportaClick();
    void BAnnullaImportazioneClick();

private:
    void rebuild();
    void fill();
    void updateState();
    void showInvoice(QTreeWidgetItem *item);

    InvoicePreview m_preview;
    QList<InvoiceDocument> m_documents;
    QString m_folder;
    bool m_filling = false;
    bool m_changed = false;

    QLineEdit *m_EPartitaIva;
    QPushButton *m_BMemorizza;
    QPushButton *m_BScegli;
    QTreeWidget *m_invoices;
    QTreeWidget *m_unreadable;
    QLabel *m_unreadableTitle;
    QLabel *m_summary;
    QPushButton *m_BImporta;
    QPushButton *m_BAnnullaImportazione;
    QPushButton *m_BChiudi;
};
