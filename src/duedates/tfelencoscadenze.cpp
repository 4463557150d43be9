/*
 * Drives the due-date list window over the shared view DM->TScadenze, with the selection inputs
 * above the grid and the current row's payments below it. A change of an input goes through
 * applyFilter(), which sets the selection on the view and opens it; the grid model's reset then
 * renews the document marks, the totals and the payments. rowStyle() paints from m_paid and
 * m_documents, which are filled around that reset, so painting runs no query for them. The button
 * slots work on the view's current row or open another window, and read the rows again when these
 * may have changed.
 */
#include "duedates/tfelencoscadenze.h"

#include "attachmentscore/attachmentstore.h"
#include "duedates/repscadenze.h"
#include "duedates/scheduletotal.h"
#include "duedates/tffattura.h"
#include "duedates/tfimportafatture.h"
#include "duedates/tfscadenze.h"
#include "duedatescore/duedatestore.h"
#include "formats/formats.h"
#include "forms/listpanel.h"
#include "forms/navigator.h"
#include "journalcore/entrysteps.h"
#include "paymentscore/duedatepayments.h"
#include "paymentscore/paymentproposal.h"
#include "paymentscore/paymentstore.h"
#include "paymentscore/seriesstore.h"
#include "reports/reportpreview.h"
#include "store/query.h"
#include "store/recordchanges.h"
#include "store/recordwrite.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/win1252.h"
#include "widgets/archivechanges.h"
#include "widgets/screenfit.h"

#include <QBrush>
#include <QCheckBox>
#include <QDateEdit>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValidator>

namespace {

const QString kData = QStringLiteral("DATA");
const QString kImporto = QStringLiteral("IMPORTO");
const QString kCompletato = QStringLiteral("COMPLETATO");

// The values are the grid's column indexes, so their order must match cfg.columns in buildPanel():
// rowStyle(), the header and the footer address columns by them.
enum Column { DataColumn, DescrizioneColumn, ControparteColumn, ImportoColumn, CompletatoColumn };

const QColor kCompletedGrey(128, 128, 128);
const QColor kOverdueRed(255, 0, 0);
const QColor kNormalGrey(138, 138, 138);

// Longer than any text the description and the counterpart hold together, and short
// enough that the escaped pattern still fits the statement's parameter.
constexpr int kSearchLimit = 200;

// A text no due date can contain is refused as it is typed, not searched for.
class EncodableValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    // Invalid, unlike Intermediate, makes the line edit refuse the input, so the search keeps its
    // last encodable text and no textChanged reaches applyFilter().
    State validate(QString &input, int &) const override
    {
        return Win1252::canEncode(input) ? Acceptable : Invalid;
    }
};

QDateEdit *datePicker(const QString &name, QWidget *parent)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(Formats::kDate);
    return d;
}

// The field name doubles as the column title. Callers pass the horizontal alignment alone, as the
// vertical centring is added here.
GridColumn column(const QString &field, Qt::Alignment alignment)
{
    GridColumn c;
    c.field = field;
    c.title = field;
    c.alignment = alignment | Qt::AlignVCenter;
    return c;
}

} // namespace

// The order of the build calls matters: buildPanel() creates m_panel, from which buildPayments()
// takes the date column's width and buildBottom() its buttons, and the handlers it connects read
// the dates made by buildTop().
TFElencoScadenze::TFElencoScadenze(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Elenco  Scadenze"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    // The repeated due dates whose next occurrence is due by now show with the rest.
    SeriesStore::advanceToday(*DM);
    QWidget *top = buildTop();
    buildPanel();
    QWidget *payments = buildPayments();
    QWidget *bottom = buildBottom();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(top);
    layout->addWidget(m_panel, 1);
    layout->addWidget(payments);
    layout->addWidget(bottom);
    fitToScreen(this, {860, 560});

    // The period is the current month; the filter runs once all inputs hold their
    // first values.
    const auto [first, last] = ScheduleFilter::monthOf(QDate::currentDate());
    // Both dates are set while nothing is connected to them, so they start no read. On 15/02/2024
    // the period is 01/02/2024 to 29/02/2024: the last day is the first of the next month less one
    // day.
    m_from->setDate(first);
    m_to->setDate(last);
    connect(m_search, &QLineEdit::textChanged, this, &TFElencoScadenze::applyFilter);
    connect(m_hide, &QCheckBox::toggled, this, &TFElencoScadenze::applyFilter);
    connect(m_from, &QDateEdit::dateChanged, this, &TFElencoScadenze::applyFilter);
    connect(m_to, &QDateEdit::dateChanged, this, &TFElencoScadenze::applyFilter);
    // The handlers connected in buildPanel() are already in place, so this first read also fills
    // the marks, the footer and the payments.
    applyFilter();
    // Another program's due dates and documents: read again with the same selection and
    // current row.
    followArchiveChanges(
        this, DM->Events, {QStringLiteral("TSCADENZE"), QStringLiteral("TALLEGATI")},
        [] { DM->TScadenze->reopen(); }, [] { return !DM->TScadenze->isEditing(); });
}

// Creates the inputs that filter() reads. Their signals are connected later by the constructor, so
// setting first values here does not run the filter.
QWidget *TFElencoScadenze::buildTop()
{
    auto *top = new QWidget(this);
    auto *title = new QLabel(QStringLiteral("SCADENZARIO"), top);
    title->setObjectName(QStringLiteral("title"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.9);
    big.setBold(true);
    big.setItalic(true);
    title->setFont(big);
    QPalette navy = title->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    title->setPalette(navy);

    m_search = new QLineEdit(top);
    m_search->setObjectName(QStringLiteral("quickSearch"));
    m_search->setMaxLength(kSearchLimit);
    m_search->setValidator(new EncodableValidator(m_search));
    m_search->setMinimumWidth(260);
    auto *searchLabel = new QLabel(QStringLiteral("Ricerca Veloce :"), top);
    searchLabel->setBuddy(m_search);

    m_hide = new QCheckBox(QStringLiteral("Nascondi compleati"), top);
    m_hide->setObjectName(QStringLiteral("hideCompleted"));
    m_hide->setChecked(true);

    m_from = datePicker(QStringLiteral("periodFrom"), top);
    m_to = datePicker(QStringLiteral("periodTo"), top);
    auto *fromLabel = new QLabel(QStringLiteral("Dal"), top);
    auto *toLabel = new QLabel(QStringLiteral("Al"), top);
    fromLabel->setBuddy(m_from);
    toLabel->setBuddy(m_to);

    auto *inputs = new QHBoxLayout;
    inputs->setSpacing(8);
    inputs->addWidget(searchLabel);
    inputs->addWidget(m_search, 1);
    inputs->addSpacing(10);
    inputs->addWidget(m_hide);
    inputs->addSpacing(10);
    inputs->addWidget(fromLabel);
    inputs->addWidget(m_from);
    inputs->addWidget(toLabel);
    inputs->addWidget(m_to);

    auto *layout = new QVBoxLayout(top);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(title);
    layout->addLayout(inputs);
    return top;
}

// Configures the list over DM->TScadenze and connects what must follow its rows. Two moments of a
// reset are used: m_paid is read in modelAboutToBeReset, so it is ready before the new rows are
// painted, while the marks, totals and payments wait for modelReset, when the rows are there.
void TFElencoScadenze::buildPanel()
{
    ListPanel::Config cfg;
    cfg.table = QStringLiteral("TSCADENZE");
    cfg.nameField = QStringLiteral("DESCRIZIONE");
    GridColumn date = column(kData, Qt::AlignLeft);
    date.format = [](const QVariant &v) {
        return v.isNull() ? QString() : Formats::date(v.toDate());
    };
    GridColumn amount = column(kImporto, Qt::AlignRight);
    // A missing amount stays blank, so it can be told from an amount of zero.
    amount.format = [](const QVariant &v) {
        return v.isNull() ? QString() : Formats::money(v.toDouble());
    };
    // Shown as a box the grid does not let anyone tick: a due date is completed in
    // its editor.
    GridColumn completed = column(kCompletato, Qt::AlignHCenter);
    completed.checkBox = true;
    cfg.columns = {date, column(QStringLiteral("DESCRIZIONE"), Qt::AlignLeft),
                   column(QStringLiteral("CONTROPARTE"), Qt::AlignLeft), amount, completed};
    // The editor is given the due date as the list read it, or a new one.
    cfg.editsValues = true;
    cfg.editor = [](QWidget *owner, bool isNew) -> EditorWindow * {
        const TableView &v = *DM->TScadenze;
        return new TFScadenze(isNew ? TFScadenze::newDueDate()
                                    : DueDateStore::fromColumns(v.rowValues(v.currentRow())),
                              owner);
    };
    // The rows stay loaded: after an editor the list shows what it showed, with the
    // saved due date in its place (or added and current), until the next selection.
    cfg.applySaved = [](const QVariant &id) { DM->TScadenze->placeRow(id); };
    // Does nothing, as placeRow() has already put the saved row in the list. Reading the selection
    // again here would drop a due date just completed while completed ones are hidden.
    cfg.reload = [] {};
    // Its payments' links go with it; the entries that paid it stay in the journal.
    cfg.removeRow = [](TableView &v) {
        // Taken before the question, so the due date removed is the one that was current when the
        // deletion was asked.
        const DueDate read = DueDateStore::fromColumns(v.rowValues(v.currentRow()));
        // The question comes before the RecordWrite is made, so none is held while the user
        // thinks. It is asked only when payments exist, and a "no" leaves everything as it was.
        if (!PaymentStore(*DM).ofDueDate(read.id).isEmpty() &&
            !DM->Conferma(QStringLiteral("La scadenza ha dei pagamenti registrati: i movimenti "
                                         "restano in Prima Nota. Eliminare la scadenza?")))
            return;
        // Both steps share one RecordWrite and commit() comes last, so the payments' links and the
        // due date go together.
        RecordWrite write(*DM, *DM->TSTScadenze);
        DueDatePayments(*DM, write).dueDateRemoved(read.id);
        DueDateStore(*DM, &write).remove(read.id, read);
        write.commit();
    };
    // The panel's own row of buttons is left out because buildBottom() lays the same buttons out
    // at the foot of the window.
    cfg.buttonsRow = false;
    m_panel = new ListPanel(*DM->TScadenze, cfg, this);

    DataGrid *grid = m_panel->grid();
    grid->setObjectName(QStringLiteral("DBGScadenze"));
    grid->setContextMenuPolicy(Qt::NoContextMenu);
    grid->setShowGrid(true);
    QHeaderView *header = grid->horizontalHeader();
    // The three middle columns share the free width; the date and the box keep theirs.
    header->setStretchLastSection(false);
    // This call sets every section, so it must come before the two exceptions below or it would
    // overwrite them.
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(DataColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(CompletatoColumn, QHeaderView::Fixed);
    const QFontMetrics fm(grid->font());
    // Measured on a text one digit longer than a dd/MM/yyyy date, plus a margin. A Fixed section
    // can't be dragged wider by the user, so the width set here has to be enough.
    grid->setColumnWidth(DataColumn, fm.horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
    grid->setColumnWidth(CompletatoColumn, fm.horizontalAdvance(QStringLiteral("COMPLETATO")) + 24);
    m_completedField = DM->TScadenze->fieldIndex(kCompletato);
    m_dateField = DM->TScadenze->fieldIndex(kData);
    m_idField = DM->TScadenze->fieldIndex(QStringLiteral("ID"));
    m_struckFont = grid->font();
    m_struckFont.setStrikeOut(true);
    grid->viewModel()->setRowStyle(
        [this](int row, int column, int role) { return rowStyle(row, column, role); });
    // The paperclip of the due dates with documents: one grouped read at each reading
    // of the rows and each change of a document.
    const auto mark = [this, grid] {
        // The counts cover the whole period, whatever the search and the hide choice leave out, so
        // m_documents may hold due dates that are not shown. That does no harm: rowStyle() only
        // looks up the IDs of rows in the view.
        m_documents =
            AttachmentStore(*DM).counts(AttachmentOwner::DueDate, m_from->date(), m_to->date());
        // The marks come from rowStyle() and not from the model's data, so no model signal
        // announces them and the repaint must be asked for.
        grid->viewport()->update();
    };
    connect(grid->model(), &QAbstractItemModel::modelReset, this, mark);
    // Adding or removing a document changes no row of the schedule, so the marks can't rely on the
    // model's reset alone.
    connect(DM->Changes, &RecordChanges::changed, this, [mark](const RecordChange &c) {
        if (c.table == QLatin1String("TALLEGATI"))
            mark();
    });

    m_panel->footer()->setTextStyle(QStringLiteral("font-weight: bold;"));
    connect(grid->model(), &QAbstractItemModel::modelReset, this, &TFElencoScadenze::refreshTotals);
    // A row changed in place comes without a reset, and its amount may differ, so the totals
    // follow dataChanged as well.
    connect(grid->model(), &QAbstractItemModel::dataChanged, this,
            &TFElencoScadenze::refreshTotals);
    // Whenever the rows are read (a selection, another program's change), what has
    // been paid of them is read with them.
    connect(grid->model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_paid = PaymentStore(*DM).paidOfOpen(); });
    // Followed besides the current row's change: after a new read the same row may have other
    // payments.
    connect(grid->model(), &QAbstractItemModel::modelReset, this,
            &TFElencoScadenze::refreshPayments);
    connect(DM->TScadenze, &TableView::currentRowChanged, this, &TFElencoScadenze::refreshPayments);
    connect(m_panel, &ListPanel::deletionAnswered, this, [this](bool deleted) {
        if (deleted)
            applyFilter();
    });
}

// Must run after buildPanel(): the new, edit and delete buttons are the panel's own, with their
// behaviour, and adding them to these layouts only moves them here.
QWidget *TFElencoScadenze::buildBottom()
{
    auto *bottom = new QWidget(this);
    QPushButton *add = m_panel->newButton();
    add->setText(QStringLiteral("&Nuova Scadenza"));
    QFont bold = add->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    add->setFont(bold);
    add->setMinimumSize(190, 56);
    m_printButton = new QPushButton(QStringLiteral("&Stampa"), bottom);
    m_printButton->setObjectName(QStringLiteral("BStampa"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Return typed in the
    // search field would then press one of them.
    m_printButton->setAutoDefault(false);
    m_printButton->setMinimumSize(120, 56);
    connect(m_printButton, &QPushButton::clicked, this, &TFElencoScadenze::BStampaClick);
    m_importButton = new QPushButton(QStringLiteral("Importa &Fatture"), bottom);
    m_importButton->setObjectName(QStringLiteral("BImportaFatture"));
    m_importButton->setAutoDefault(false);
    connect(m_importButton, &QPushButton::clicked, this, &TFElencoScadenze::BImportaFattureClick);
    m_invoiceButton = new QPushButton(QStringLiteral("&Vedi Fattura"), bottom);
    m_invoiceButton->setObjectName(QStringLiteral("BVediFattura"));
    m_invoiceButton->setAutoDefault(false);
    connect(m_invoiceButton, &QPushButton::clicked, this, &TFElencoScadenze::BVediFatturaClick);
    m_payButton = new QPushButton(QStringLiteral("Re&gistra Pagamento"), bottom);
    m_payButton->setObjectName(QStringLiteral("BRegistraPagamento"));
    m_payButton->setAutoDefault(false);
    m_payButton->setMinimumSize(170, 56);
    connect(m_payButton, &QPushButton::clicked, this, &TFElencoScadenze::BRegistraPagamentoClick);

    auto *stacked = new QVBoxLayout;
    stacked->setSpacing(4);
    stacked->addWidget(m_panel->editButton());
    stacked->addWidget(m_panel->deleteButton());
    auto *layout = new QHBoxLayout(bottom);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(add);
    layout->addLayout(stacked);
    layout->addWidget(m_payButton);
    layout->addStretch();
    auto *invoices = new QVBoxLayout;
    invoices->setSpacing(4);
    invoices->addWidget(m_importButton);
    invoices->addWidget(m_invoiceButton);
    layout->addLayout(invoices);
    layout->addWidget(m_printButton);
    return bottom;
}

// Reads the inputs as they stand, without checking their order: a start later than the end, such
// as 31/03 to 01/03, gives a condition that no row meets and so an empty list.
ScheduleFilter TFElencoScadenze::filter() const
{
    ScheduleFilter f;
    f.from = m_from->date();
    f.to = m_to->date();
    f.hideCompleted = m_hide->isChecked();
    f.search = m_search->text();
    return f;
}

// Runs at each keystroke in the search and each change of the other inputs. With completed rows
// hidden and "gas" typed, the condition is ID <> 0 AND COMPLETATO = 0 AND the two date limits AND
// the LIKE, with the parameters from, to and "%gas%". Marks, totals and payments are not refreshed
// here, since they follow the model's reset.
void TFElencoScadenze::applyFilter()
{
    const ScheduleFilter::Condition c = filter().condition();
    TableView &view = *DM->TScadenze;
    view.setSelection(c.sql, c.params);
    view.open();
}

// Answers the grid for one cell and one role; an invalid QVariant means this window has nothing of
// its own to say for it. The paperclip and the part-paid amount concern single columns, the colour
// and the struck-out font the whole row.
QVariant TFElencoScadenze::rowStyle(int row, int column, int role) const
{
    if (role == Qt::DecorationRole && column == DescrizioneColumn &&
        m_documents.contains(DM->TScadenze->value(row, m_idField).toInt())) {
        // Static, so the picture is loaded at the first marked row and not at each repaint.
        static const QIcon clip(QStringLiteral(":/pictures/graffetta.svg"));
        return clip;
    }
    // Asked for every cell at every repaint: the field indexes are looked up once.
    const TableView &view = *DM->TScadenze;
    if (role == Qt::DisplayRole && column == ImportoColumn && !m_paid.isEmpty()) {
        // Paid in part: the amount and what is left of it.
        const auto paid = m_paid.constFind(view.value(row, m_idField).toInt());
        const QVariant amount = view.value(row, DM->TScadenze->fieldIndex(kImporto));
        if (paid != m_paid.constEnd() && !amount.isNull()) {
            // With an amount of 1000 and 400 paid the cell shows the amount and a rest of 600.
            // With 1050 paid the rest would be -50 and is shown as zero.
            const Money rest = Money::fromDouble(amount.toDouble()) - *paid;
            return QStringLiteral("%1 (resta %2)")
                .arg(Formats::money(amount.toDouble()),
                     Formats::money(rest.isNegative() ? Money() : rest));
        }
        return {};
    }
    if (role != Qt::ForegroundRole && role != Qt::FontRole)
        return {};
    // A null COMPLETATO reads as 0, so such a row is styled as open.
    const bool completed = view.value(row, m_completedField).toInt() != 0;
    if (role == Qt::FontRole)
        return completed ? QVariant(m_struckFont) : QVariant();
    // Tested before the date, so a completed due date stays grey however old it is.
    if (completed)
        return QBrush(kCompletedGrey);
    // A due date is a day without a time: it is past as soon as its day begins.
    const QDate date = view.value(row, m_dateField).toDate();
    // A due date of today is already red, one of tomorrow is not, and a row without a valid date
    // keeps the normal colour.
    if (date.isValid() && date <= QDate::currentDate())
        return QBrush(kOverdueRed);
    return QBrush(kNormalGrey);
}

// Adds the full IMPORTO of each row in the view, also of those paid in part: 1000 with 400 paid
// counts as 1000, although the cell shows the rest beside it. Null amounts add nothing, and an
// empty list gives 0.
double TFElencoScadenze::amountTotal() const
{
    const TableView &view = *DM->TScadenze;
    const int amount = view.fieldIndex(kImporto);
    ScheduleTotal sum;
    for (int row = 0; row < view.rowCount(); ++row)
        sum.add(view.value(row, amount));
    return sum.value();
}

// The total is written after refreshFooter(), so it stands whatever the panel writes in its
// footer.
void TFElencoScadenze::refreshTotals()
{
    m_panel->refreshFooter(); // the row count under DATA, as the list pattern writes it
    m_panel->footer()->setText(ImportoColumn, Formats::money(amountTotal()));
}

// Taken from the inputs and not from the view. The two agree because every change of an input is
// applied at once; a new input that waits before filtering would break this. The hide choice is
// not among the printed variables.
TFElencoScadenze::PrintVariables TFElencoScadenze::printVariables() const
{
    return {Formats::date(m_from->date()) + QStringLiteral(" - ") + Formats::date(m_to->date()),
            m_search->text()};
}

void TFElencoScadenze::BStampaClick()
{
    if (DM->TScadenze->isEmpty())
        return;
    const PrintVariables v = printVariables();
    ReportPreview window(RepScadenze::build(*DM->TScadenze, v.period, v.filter), DM->dialogs(),
                         this);
    window.exec();
}

void TFElencoScadenze::BImportaFattureClick()
{
    TFImportaFatture window(this);
    window.exec();
    // When the import changed nothing, the list keeps its rows and its current row.
    if (window.changedSchedule())
        applyFilter();
}

void TFElencoScadenze::BVediFatturaClick()
{
    const TableView &view = *DM->TScadenze;
    // value() below is given no row and reads the current one, so there must be one.
    if (view.isEmpty() || view.currentRow() < 0)
        return;
    TFFattura::showForDueDate(view.value(QStringLiteral("ID")).toInt(), this);
}

QWidget *TFElencoScadenze::buildPayments()
{
    auto *box = new QWidget(this);
    auto *title = new QLabel(QStringLiteral("Pagamenti"), box);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_rest = new QLabel(box);
    m_rest->setObjectName(QStringLiteral("rest"));
    m_payments = new QTableWidget(0, 3, box);
    m_payments->setObjectName(QStringLiteral("payments"));
    m_payments->setHorizontalHeaderLabels(
        {QStringLiteral("Data"), QStringLiteral("Operazione"), QStringLiteral("Importo")});
    m_payments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_payments->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Clicking the list does not take the keyboard focus away from the grid or the search.
    m_payments->setFocusPolicy(Qt::NoFocus);
    m_payments->verticalHeader()->hide();
    m_payments->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_payments->setColumnWidth(0, m_panel->grid()->columnWidth(DataColumn));
    m_payments->setColumnWidth(2, 140);
    // The vertical header is hidden, but its section size is still the height of a row.
    const int line = m_payments->verticalHeader()->defaultSectionSize();
    // Room for the titles and three payments: the grid above takes the free height, and further
    // payments are reached by scrolling.
    m_payments->setFixedHeight(m_payments->horizontalHeader()->sizeHint().height() + 3 * line + 4);
    auto *heading = new QHBoxLayout;
    heading->addWidget(title);
    heading->addStretch();
    heading->addWidget(m_rest);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(heading);
    layout->addWidget(m_payments);
    return box;
}

// The list and the label are emptied first, so each early return leaves nothing of the previous
// due date on show. The entries are queried again at each change of the current row.
void TFElencoScadenze::refreshPayments()
{
    const TableView &view = *DM->TScadenze;
    m_payments->setRowCount(0);
    m_rest->clear();
    if (view.isEmpty() || view.currentRow() < 0)
        return;
    const DueDate d = DueDateStore::fromColumns(view.rowValues(view.currentRow()));
    const QVector<PaymentStore::PaidEntry> paid = PaymentStore(*DM).paidEntries(d.id);
    Money sum;
    for (const PaymentStore::PaidEntry &p : paid) {
        const int row = m_payments->rowCount();
        m_payments->insertRow(row);
        m_payments->setItem(row, 0, new QTableWidgetItem(Formats::date(p.date)));
        m_payments->setItem(row, 1, new QTableWidgetItem(p.operation));
        auto *amount = new QTableWidgetItem(Formats::money(p.payment.amount));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_payments->setItem(row, 2, amount);
        sum += p.payment.amount;
    }
    // A rest makes sense only for an open due date that has an amount and at least one payment;
    // otherwise the label stays empty.
    if (d.completed || paid.isEmpty() || !d.amount)
        return;
    // Worked out from the entries just listed, so the label agrees with the rows under it: 500
    // less payments of 200 and 150 leaves 150. An overpaid due date shows zero.
    const Money rest = *d.amount - sum;
    m_rest->setText(QStringLiteral("Resta da pagare: %1")
                        .arg(Formats::money(rest.isNegative() ? Money() : rest)));
}

// Proposes an entry for what is left of the current due date, lets the user complete it in the
// journal's editor, and settles the due date in the step that runs when the entry is saved.
// Leaving the editor without saving changes nothing here.
void TFElencoScadenze::BRegistraPagamentoClick()
{
    const TableView &view = *DM->TScadenze;
    if (view.isEmpty() || view.currentRow() < 0)
        return;
    const DueDate read = DueDateStore::fromColumns(view.rowValues(view.currentRow()));
    if (read.completed) {
        DM->Notifica(
            QStringLiteral("La scadenza è già completata: %1.").arg(DueDatePayments::nameOf(read)));
        return;
    }
    // The counterpart stays a text of the entry even when the contact is gone.
    if (!read.counterpart.isEmpty() &&
        !Query::scalar(*DM->TSGenerico,
                       QStringLiteral("SELECT FIRST 1 1 FROM TRUBRICA WHERE DENOMINAZIONE = ?"),
                       {read.counterpart})
             .isValid())
        DM->Notifica(QStringLiteral("La controparte \"%1\" non è più in rubrica: il movimento "
                                    "la riporta come testo.")
                         .arg(read.counterpart));
    Money rest;
    {
        // The block ends this RecordWrite before the editor opens, so it is not held while the
        // user fills in the entry. Only the rest is asked of it, and nothing is committed.
        RecordWrite look(*DM, *DM->TSGenerico);
        rest = DueDatePayments(*DM, look).restOf(read);
    }
    JournalEntryEdit edit;
    edit.entry = PaymentProposal::entryFor(*DM, read, rest, QDate::currentDate());
    // The step works on the write it is handed, so the due date is settled with the entry being
    // stored. `read` is captured by value and stays the due date the button was pressed on, even
    // if the list is read again meanwhile. The question serves a payment above the rest, such as
    // 700 with 600 left.
    edit.saveSteps << [read](RecordWrite &write, const JournalEntry &stored) {
        DueDatePayments(*DM, write).settle(read, stored, [](Money paid, Money left) {
            return DM->Conferma(QStringLiteral("Il pagamento di %1 supera quanto resta da pagare "
                                               "della scadenza (%2). Registrarlo comunque?")
                                    .arg(Formats::money(paid), Formats::money(left)));
        });
    };
    // The journal's snapshot as the archive is now, the due date as read included: a
    // snapshot older than it would take the due date's change for another user's.
    DueDatePayments::readAfresh(*DM);
    const QVariant saved = openScreen(Screen::JournalEntry, this, QVariant::fromValue(edit));
    // Without a JournalEntry in the result nothing was saved, and the list is still good as it is.
    if (!saved.canConvert<JournalEntry>())
        return;
    // Given the entry as saved and not the proposal, which the user may have changed in the
    // editor.
    PaymentProposal::rememberFrom(*DM, saved.value<JournalEntry>());
    // Completed or open with the rest, and the series' next occurrence if it made one.
    DueDatePayments::readAfresh(*DM);
    applyFilter();
    // Reading again may move the current row, so the due date is looked for by its ID. If it is
    // now completed and completed ones are hidden, it is no longer among the rows.
    DM->TScadenze->locate(QStringLiteral("ID"), read.id);
}

void TFElencoScadenze::showEvent(QShowEvent *event)
{
    // Only the first show by the program centres the window. Spontaneous events come from the
    // window system, as on restoring a minimised window, and must not undo a position the user
    // chose.
    if (!event->spontaneous() && !m_placed) {
        m_placed = true;
        if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            // The frame is used so that the title bar counts too: 860 by 560 in an area of 1920 by
            // 1040 leaves about 530 pixels at each side and 240 above and below. Moving before the
            // base call keeps QDialog from placing the window by its parent.
            QRect r(QPoint(0, 0), frameGeometry().size());
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
    QDialog::showEvent(event);
    m_search->setFocus(Qt::OtherFocusReason);
}
