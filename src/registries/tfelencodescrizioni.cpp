#include "registries/tfelencodescrizioni.h"

#include "forms/listpanel.h"
#include "registries/tfdescrizione.h"
#include "registries/tfoperazione.h"
#include "store/nameliststore.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "widgets/fieldbinding.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// These must match the order of the addTab() calls in the constructor, since they are used as tab
// indexes.
constexpr int kCategoriesTab = 0;
constexpr int kOperationsTab = 1;

GridColumn textColumn(const QString &field, const QString &title)
{
    GridColumn c;
    c.field = field;
    c.title = title;
    return c;
}

void setGridSize(ListPanel *panel)
{
    panel->grid()->setMinimumSize(380, 300);
    panel->layout()->setContentsMargins(10, 10, 10, 10);
}

// The deletion of the current row by the list's writer, refused when another user
// changed or deleted it since it was shown.
std::function<void(TableView &)> removeBy(NameLists::List list, const QString &field)
{
    return [list, field](TableView &view) {
        NameListStore(*DM, list).remove(view.value(QStringLiteral("ID")).toInt(),
                                        view.value(field).toString());
    };
}

ListPanel::Config categoriesConfig()
{
    ListPanel::Config categories;
    categories.table = QStringLiteral("TDESCRIZIONI");
    categories.nameField = QStringLiteral("DESCRIZIONE");
    categories.columns = {textColumn(QStringLiteral("DESCRIZIONE"), QStringLiteral("CATEGORIE"))};
    categories.editor = [](QWidget *owner, bool isNew) -> EditorWindow * {
        auto *editor = new TFDescrizione(owner);
        editor->setWindowTitle(isNew ? QStringLiteral("Nuova Categoria")
                                     : QStringLiteral("Modifica Categoria"));
        return editor;
    };
    categories.removeRow = removeBy(NameLists::List::Categories, categories.nameField);
    return categories;
}

ListPanel::Config operationsConfig()
{
    ListPanel::Config operations;
    operations.table = QStringLiteral("TOPERAZIONI");
    operations.nameField = QStringLiteral("OPERAZIONE");
    operations.columns = {textColumn(QStringLiteral("OPERAZIONE"), QStringLiteral("OPERAZIONE"))};
    operations.editor = [](QWidget *owner, bool isNew) -> EditorWindow * {
        auto *editor = new TFOperazione(owner);
        editor->setWindowTitle(isNew ? QStringLiteral("Nuova Operazione")
                                     : QStringLiteral("Modifica Operazione"));
        return editor;
    };
    operations.removeRow = removeBy(NameLists::List::Operations, operations.nameField);
    return operations;
}

// The predefined category of TDEF shown and chosen in the box. The row of TDEF
// stays in edit (or insert) state for the window's whole life.
FieldBinding *bindPredefined(QComboBox *box)
{
    TableView &pred = *DM->TPred;
    // An empty view gets a new row and otherwise the first row is edited, so the binding has a row
    // to work on in both cases.
    if (pred.isEmpty()) {
        pred.append();
    } else {
        pred.setCurrentRow(0);
        pred.edit();
    }
    return new FieldBinding(pred, QStringLiteral("TDESCRIZIONI"), box);
}

} // namespace

TFElencoDescrizioni::TFElencoDescrizioni(QWidget *parent, bool pickMode)
    : FixedDialog(parent), m_pickMode(pickMode)
{
    setWindowTitle(QStringLiteral("Elenco Categorie e Operazioni "));

    // Created without a parent; addTab() below hands both panels to the tab widget, which then
    // owns them.
    m_categories = new ListPanel(*DM->TDescrizioni, categoriesConfig());
    m_categories->grid()->setObjectName(QStringLiteral("DBGDescrizioni"));
    setGridSize(m_categories);

    m_operations = new ListPanel(*DM->TOperazioni, operationsConfig());
    m_operations->grid()->setObjectName(QStringLiteral("DBGOperazioni"));
    setGridSize(m_operations);

    // The predefined category: a drop-down that takes no typing, under the grid.
    auto *predefined = new QWidget;
    m_predefinedLabel = new QLabel(QStringLiteral("Categoria predefinita :"), predefined);
    m_CBPredefinita = new QComboBox(predefined);
    m_CBPredefinita->setObjectName(QStringLiteral("CBPredefinita"));
    m_CBPredefinita->setEditable(false);
    // Sizes the box for about 20 characters instead of its longest entry, so a long category name
    // cannot widen the window.
    m_CBPredefinita->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_CBPredefinita->setMinimumContentsLength(20);
    auto *predefinedRow = new QHBoxLayout(predefined);
    predefinedRow->setContentsMargins(0, 0, 0, 0);
    predefinedRow->addWidget(m_predefinedLabel);
    predefinedRow->addWidget(m_CBPredefinita, 1);
    m_categories->addBelowGrid(predefined);

    m_BSeleziona = new QPushButton(QStringLiteral("&Seleziona"));
    m_BSeleziona->setObjectName(QStringLiteral("BSeleziona"));
    m_operations->addButton(m_BSeleziona);
    m_operations->menu()->addSeparator();
    m_select = m_operations->menu()->addAction(QStringLiteral("Seleziona"), this,
                                               &TFElencoDescrizioni::BSelezionaClick);
    // The button and the menu action share one slot, so both follow the mode; the slot tests it
    // again because it is public.
    m_BSeleziona->setEnabled(m_pickMode);
    m_select->setEnabled(m_pickMode);
    connect(m_BSeleziona, &QPushButton::clicked, this, &TFElencoDescrizioni::BSelezionaClick);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl"));
    m_tabs->addTab(m_categories, QStringLiteral("Categoria"));
    m_tabs->addTab(m_operations, QStringLiteral("Operazione"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_tabs);

    // The binding has to exist before the first fill, because loadPredefinedList() ends with
    // m_predefined->load().
    m_predefined = bindPredefined(m_CBPredefinita);
    loadPredefinedList();

    // Adding, editing or deleting a category can change the names offered in the box, so it is
    // refilled after each of these.
    connect(m_categories, &ListPanel::editorClosed, this, &TFElencoDescrizioni::loadPredefinedList);
    connect(m_categories, &ListPanel::deletionAnswered, this,
            &TFElencoDescrizioni::loadPredefinedList);
    // Kept apart from m_operationsPosition, as the editorClosed handler falls back on it only
    // after a new row, when the other position cannot be restored.
    connect(m_operations, &ListPanel::aboutToAppend, this,
            [this] { m_positionBeforeNew = m_operations->grid()->position(); });
    connect(m_operations, &ListPanel::aboutToEdit, this,
            [this] { m_operationsPosition = m_operations->grid()->position(); });
    connect(m_operations, &ListPanel::editorClosed, this, [this](bool wasNew) {
        if (wasNew)
            loadPredefinedList();
        DataGrid *grid = m_operations->grid();
        // A new row that was not saved is gone: the grid goes back to where it stood
        // before "&Nuovo".
        if (!grid->restorePosition(m_operationsPosition) && wasNew)
            grid->restorePosition(m_positionBeforeNew);
        grid->setFocus();
    });

    if (m_pickMode) {
        // The operations tab is brought to the front first, so the tab disabled next is not the
        // current one.
        m_tabs->setCurrentIndex(kOperationsTab);
        // A hidden tab can still be reached with the wheel or the arrow keys on the
        // tab bar; a disabled one cannot.
        m_tabs->setTabEnabled(kCategoriesTab, false);
        m_tabs->setTabVisible(kCategoriesTab, false);
    } else {
        m_tabs->setCurrentIndex(kCategoriesTab);
    }
    // Connected after the starting tab is set, so that choice does not move the focus; showEvent()
    // gives the first focus instead.
    connect(m_tabs, &QTabWidget::currentChanged, this, &TFElencoDescrizioni::focusFrontGrid);
}

void TFElencoDescrizioni::loadPredefinedList()
{
    {
        // Refilling must not look like a choice of the user, which the binding would
        // write into TDEF.
        const QSignalBlocker quiet(m_CBPredefinita);
        m_CBPredefinita->clear();
        const QStringList names = DM->categoryNames();
        // With names A and B the box holds "", A, B; with no names it stays wholly empty, without
        // even the blank entry.
        if (!names.isEmpty()) {
            m_CBPredefinita->addItem(QString()); // an empty entry first, to choose none
            m_CBPredefinita->addItems(names);
        }
    }
    // Adding entries to an empty box makes the first one current, so the stored category has to be
    // selected again from the row after each refill.
    m_predefined->load();
}

void TFElencoDescrizioni::BSelezionaClick()
{
    if (!m_pickMode)
        return;
    // An empty list hands back an empty text, which the entry stores as NULL.
    m_picked = DM->TOperazioni->value(QStringLiteral("OPERAZIONE")).toString();
    accept();
}

// QDialog's accept() and reject() both end here, so the predefined category is posted however the
// window is closed, "&Seleziona" included. Posting comes before the base call, which hides the
// window and lets exec() return.
void TFElencoDescrizioni::done(int result)
{
    DM->TPred->post(); // committed at once by the view
    FixedDialog::done(result);
}

void TFElencoDescrizioni::changeEvent(QEvent *event)
{
    FixedDialog::changeEvent(event);
    // ActivationChange comes both when the window gains and when it loses activation; the second
    // test keeps only the gain. The refill then picks up categories changed while another window
    // was in front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        loadPredefinedList();
}

void TFElencoDescrizioni::showEvent(QShowEvent *event)
{
    FixedDialog::showEvent(event);
    focusFrontGrid();
}

// Serves both the first show and each tab change, so the keyboard acts on the visible list at
// once.
void TFElencoDescrizioni::focusFrontGrid()
{
    ListPanel *front = m_tabs->currentIndex() == kOperationsTab ? m_operations : m_categories;
    front->grid()->setFocus(Qt::TabFocusReason);
}
