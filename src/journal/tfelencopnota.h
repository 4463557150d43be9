#pragma once

#include "journalcore/journalbalances.h"
#include "journalcore/registerfilter.h"

#include <QDialog>
#include <QVector>

#include <functional>

class ColumnStrip;
class DateBox;
class GridFind;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class StripCell;
class VTTotali;

// The journal register "Elenco Movimenti": the entries of a month or a period,
// narrowed by bank, counterpart, category, operation text and scope, with the
// balances brought forward, the running balances of every entry and the totals.
// It sets its filter on the journal view `DM->TPNota`, copies the selected rows
// into its row set `VTTotali` and opens the entry editor to add, change and delete
// entries. After each refresh it offers what the report and the mail need.
class TFElencoPNota final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFElencoPNota)
public:
    explicit TFElencoPNota(QWidget *parent = nullptr);
    ~TFElencoPNota() override;

    // The last refresh: its rows and totals, its balances, and the filter it used.
    const VTTotali &rowSet() const { return *m_rows; }
    const RegisterBalances &balances() const { return m_balances; }
    const RegisterFilter &filter() const { return m_filter; }
    // The values as the window shows them.
    QString openingCashText() const;
    QString openingBankText() const;
    QString openingOffCashText() const;
    QString totalBalanceText() const;
    QString monthText() const;
    QString yearText() const;
    QString fromText() const;
    QString toText() const;
    // The grid's current row, -1 when the list is empty.
    int currentRow() const;
    void setCurrentRow(int row);

public slots:
    // Rebuilds rows, totals and balances from the boxes; nothing before the window
    // has been shown.
    void refresh();
    void BNuovoClick();
    void BModificaClick();
    void BEliminaClick();
    void BDettagliClick();
    void BRiepilogoClick();
    void BStampaClick();
    void BInviaClick();
    void BEsportaClick();
    // Opens "Importazione Estratto Conto"; the register is read again afterwards.
    void BImportaEstrattoClick();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QWidget *buildFilterArea();
    QWidget *buildHeadings();
    void buildDetails();
    void placeDetails();
    void reloadBanks();
    void reloadCounterparts();
    void reloadCategories();
    void reloadLists();
    void onScopeChosen(bool bankOnly);
    void onDateChanged(bool start);
    void onDateLeft(DateBox *box);
    void applyTextsIfChanged();
    RegisterFilter filterFromBoxes() const;
    void fillTotals();
    // After a failed refresh: the boxes and the journal view back on the last rows shown.
    void restoreShown();
    void releaseRows();
    void fitColumns();
    void fitWindowWidth();
    void showDetails(int row);
    void openEditor(bool newEntry);
    // Runs a window opened from the register: no refresh moves the rows under it,
    // and a filter text typed before it opened is applied afterwards.
    void runOver(const std::function<void()> &work);
    bool locateCurrentEntry();

    JournalBalances *m_journal;
    VTTotali *m_rows;
    RegisterBalances m_balances;
    RegisterFilter m_filter;
    bool m_shown = false;
    // The month and year of the rows shown; their rows given back since.
    int m_shownMonth = 0;
    int m_shownYear = 2000;
    bool m_released = false;
    // Steps in progress that opened a window working on the journal view.
    int m_busy = 0;

    QLabel *m_logo;
    QButtonGroup *m_scope;
    QRadioButton *m_allButton;
    QRadioButton *m_cashOnlyButton;
    QRadioButton *m_bankOnlyButton;
    QComboBox *m_bankBox;
    QComboBox *m_monthBox;
    QSpinBox *m_yearBox;
    QComboBox *m_counterpartBox;
    QComboBox *m_categoryBox;
    DateBox *m_fromBox;
    DateBox *m_toBox;
    QLineEdit *m_operationBox;
    QPushButton *m_BDettagli;

    // Texts kept over and under the grid's columns: headings, openings, totals.
    ColumnStrip *m_headings;
    ColumnStrip *m_openings;
    ColumnStrip *m_totalsStrip;
    StripCell *m_openingOffCash;
    StripCell *m_openingCash;
    StripCell *m_openingBank;
    StripCell *m_count;
    StripCell *m_sumOffCash;
    StripCell *m_sumAvereC;
    StripCell *m_sumDareC;
    StripCell *m_sumAvereB;
    StripCell *m_sumDareB;
    StripCell *m_closingCash;
    StripCell *m_closingBank;
    StripCell *m_totalBalance;
    // The grid width that shows every column's texts whole.
    int m_minimumGridWidth = 0;

    QTableView *m_grid;

    GridFind *m_find;

    QFrame *m_details;
    QLabel *m_detData;
    QLabel *m_detControparte;
    QLabel *m_detGruppo;
    QPlainTextEdit *m_detOperazione;
    QLabel *m_detDareC;
    QLabel *m_detAvereC;
    QLabel *m_detFuoriCassa;
    QLabel *m_detDareB;
    QLabel *m_detAvereB;
    QLabel *m_detBanca;

    QPushButton *m_BNuovo;
    QPushButton *m_BModifica;
    QPushButton *m_BElimina;
    QPushButton *m_BRiepilogo;
    QPushButton *m_BStampa;
    QPushButton *m_BInvia;
    QPushButton *m_BEsporta;
    QPushButton *m_BImportaEstratto;
};
