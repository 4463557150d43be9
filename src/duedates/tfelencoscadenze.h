#pragma once

#include "duedates/schedulefilter.h"

#include "formats/money.h"

#include <QDialog>
#include <QFont>
#include <QHash>

class GridFooter;
class ListPanel;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Elenco  Scadenze", the schedule of due dates: the rows of `DM->TScadenze` in a
// period, completed ones hidden unless asked for, narrowed by a quick search in the
// description and the counterpart. Completed rows show grey and struck through,
// open ones due today or earlier red. "&Nuova Scadenza", "&Modifica" and "&Elimina"
// follow the list window pattern on a view that commits at once; "&Stampa" shows
// the printed list (RepScadenze) of the rows shown. "Re&gistra Pagamento" opens the
// entry editor on the payment of the current due date; the "Pagamenti" list under the
// grid shows the entries that paid it, and a due date paid in part shows the rest
// still due beside its amount. While the window is up its
// selection replaces whatever the view had; whoever opened it sets its own again.
// Show it with exec().
class TFElencoScadenze final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFElencoScadenze)
public:
    // The variables of the printed list: "Period" ("dd/MM/yyyy - dd/MM/yyyy") and
    // "Filtro" (the quick-search text, possibly empty). The rows are those of
    // `DM->TScadenze` as the window shows them, in the view's order.
    struct PrintVariables
    {
        QString period;
        QString filter;
    };

    explicit TFElencoScadenze(QWidget *parent = nullptr);

    ListPanel *panel() const { return m_panel; }
    QLineEdit *quickSearch() const { return m_search; }
    QCheckBox *hideCompleted() const { return m_hide; }
    QDateEdit *periodFrom() const { return m_from; }
    QDateEdit *periodTo() const { return m_to; }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *importButton() const { return m_importButton; }
    QPushButton *invoiceButton() const { return m_invoiceButton; }
    QPushButton *payButton() const { return m_payButton; }
    // "Pagamenti": the entries that paid the current due date, and what is left.
    QTableWidget *paymentsList() const { return m_payments; }
    QLabel *restLabel() const { return m_rest; }

    // The selection the window applies, from its inputs.
    ScheduleFilter filter() const;
    PrintVariables printVariables() const;
    // The sum of IMPORTO over the rows shown, as the footer shows it.
    double amountTotal() const;

public slots:
    void applyFilter();
    void BStampaClick();
    // "Importa &Fatture": the electronic invoices' import; the rows read again after it.
    void BImportaFattureClick();
    // "&Vedi Fattura": the invoice the current due date was imported from.
    void BVediFatturaClick();
    // "Re&gistra Pagamento": the entry editor on the payment of the current due date;
    // once saved, the due date shows completed, or open with the rest.
    void BRegistraPagamentoClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildPanel();
    QWidget *buildTop();
    QWidget *buildBottom();
    void refreshTotals();
    void refreshPayments();
    QWidget *buildPayments();
    QVariant rowStyle(int row, int column, int role) const;

    ListPanel *m_panel = nullptr;
    QLineEdit *m_search = nullptr;
    QCheckBox *m_hide = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_invoiceButton = nullptr;
    QPushButton *m_payButton = nullptr;
    QTableWidget *m_payments = nullptr;
    QLabel *m_rest = nullptr;
    // What has been paid of the open due dates paid in part, read with the rows.
    QHash<int, Money> m_paid;
    int m_idField = -1;
    QFont m_struckFont;
    int m_completedField = -1;
    int m_dateField = -1;
    QHash<int, int> m_documents; // the due dates shown that have documents
    bool m_placed = false;
};
