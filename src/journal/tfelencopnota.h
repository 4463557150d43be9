#pragma once

#include "journal/journalreport.h"
#include "journalcore/journalregister.h"
#include "journalcore/registerfilter.h"

#include <QDialog>

#include <functional>

class DateBox;
class EntryDetails;
class GridFind;
class ButtonRow;
class ChangeFollower;
class QPushButton;
class QTableView;
class RegisterFilterBar;
class RegisterGridModel;
class RegisterStrips;

// The journal register "Elenco Movimenti": the entries of a month or a period,
// narrowed by bank, counterpart, category, operation text and scope, with the
// balances brought forward, the running balances of every entry and the totals.
// The register itself (filter, rows, balances) is the JournalRegister; the window
// turns its boxes into a filter, shows what the register gives and opens the entry
// editor, the reports and the mail over it.
class TFElencoPNota final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFElencoPNota)
public:
    explicit TFElencoPNota(QWidget *parent = nullptr);
    ~TFElencoPNota() override;

    JournalRegister &journalRegister() { return *m_register; }
    // The last refresh: its rows and totals, its balances, and the filter it used.
    const VTTotali &rowSet() const { return m_register->rowSet(); }
    const RegisterBalances &balances() const { return m_register->balances(); }
    const RegisterFilter &filter() const { return m_register->filter(); }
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
    // How the window follows other programs' changes.
    ChangeFollower *changeFollower() const { return m_follower; }
    // The journal report of what the window shows now.
    JournalReport report() const;

public slots:
    // Shows the boxes' filter; nothing before the window has been shown.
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
    void buildGrid();
    void buildButtons(ButtonRow *row);
    // A button of the row under the grid, calling `click`.
    QPushButton *addButton(const QString &caption, const QString &name,
                           void (TFElencoPNota::*click)());
    void connectFilterBar();
    void showRegister();
    void applyTextsIfChanged();
    void onPeriodChanged(bool periodEnd);
    void onDateLeft(DateBox *box);
    void fitColumns();
    void fitWindowWidth();
    void showDetails(int row);
    // Marks the entries with documents and lists them in the details, following changes.
    void followDocuments();
    void readDocumentMarks();
    void placeDetails();
    // The editor over the register on the entry; the ID it saved (0: none), already
    // placed in the register's rows.
    qint64 openEditor(const JournalEntry &entry);
    // Runs a window opened from the register under a hold of the register; a
    // filter text typed before it opened is applied afterwards.
    void runOver(const std::function<void()> &work);
    // Another program committed a change of the journal: the rows again, on the same
    // entry and scroll position.
    void followOthers();
    // Where the user is in the grid: the current row and its entry, the entry at the top.
    struct Place
    {
        int row;
        qint64 currentId;
        qint64 topId;
    };
    Place place() const;
    void restore(const Place &place);

    JournalRegister *m_register;
    RegisterGridModel *m_model;
    ChangeFollower *m_follower = nullptr;
    bool m_shown = false;
    // The month and year of the rows shown.
    int m_shownMonth = 0;
    int m_shownYear = 2000;
    // The grid width that shows every column's texts whole.
    int m_minimumGridWidth = 0;

    RegisterFilterBar *m_filterBar;
    QTableView *m_grid;
    RegisterStrips *m_strips;
    GridFind *m_find;
    EntryDetails *m_details;
    QPushButton *m_BNuovo;
    QPushButton *m_BModifica;
    QPushButton *m_BElimina;
    QPushButton *m_BRiepilogo;
    QPushButton *m_BStampa;
    QPushButton *m_BInvia;
    QPushButton *m_BEsporta;
    QPushButton *m_BImportaEstratto;
};
