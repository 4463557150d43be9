#pragma once

#include "forms/fixeddialog.h"
#include "widgets/datagrid.h"

class FieldBinding;
class ListPanel;
class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

// "Elenco Categorie e Operazioni ": the categories (`DM->TDescrizioni`) with the
// choice of the predefined category (the `DM->TPred` row, posted when the window
// closes) on the "Categoria" tab, and the operation texts (`DM->TOperazioni`) on the
// "Operazione" tab. In pick mode, for the journal entry editor, only the operations
// show and "&Seleziona" takes the chosen text (picked(), which the navigator hands
// back to the editor) and closes the window. Show it with exec().
class TFElencoDescrizioni final : public FixedDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFElencoDescrizioni)
public:
    explicit TFElencoDescrizioni(QWidget *parent = nullptr, bool pickMode = false);

    bool isPickMode() const { return m_pickMode; }
    // The operation "&Seleziona" took (empty from an empty list).
    QString picked() const { return m_picked; }
    QTabWidget *tabs() const { return m_tabs; }
    ListPanel *categories() const { return m_categories; }
    ListPanel *operations() const { return m_operations; }
    QComboBox *CBPredefinita() const { return m_CBPredefinita; }
    QPushButton *BSeleziona() const { return m_BSeleziona; }
    QAction *selectAction() const { return m_select; }

public slots:
    void BSelezionaClick();
    // Fills the predefined-category list from the archive and selects the entry
    // equal to the predefined category (none when it is not among them).
    void loadPredefinedList();

protected:
    void done(int result) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void focusFrontGrid();

    bool m_pickMode;
    QString m_picked;
    QTabWidget *m_tabs;
    ListPanel *m_categories;
    ListPanel *m_operations;
    QLabel *m_predefinedLabel;
    QComboBox *m_CBPredefinita;
    FieldBinding *m_predefined;
    QPushButton *m_BSeleziona;
    QAction *m_select;
    DataGrid::Position m_operationsPosition;
    DataGrid::Position m_positionBeforeNew;
};
