#pragma once

#include <QDialog>

class QTextBrowser;
struct EInvoice;

// "Fattura Elettronica": one invoice in a readable form (parties, lines, VAT
// summary, totals, payment data), from its original file.
class TFFattura final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFFattura)
public:
    TFFattura(const EInvoice &invoice, const QString &fileName, int signatures,
              QWidget *parent = nullptr);

    // The invoice of an imported due date, read again from the file kept with it; a
    // message and no window when the due date came from no invoice.
    static void showForDueDate(int dueDateId, QWidget *parent);

    QTextBrowser *text() const { return m_text; }

private:
    QTextBrowser *m_text;
};
