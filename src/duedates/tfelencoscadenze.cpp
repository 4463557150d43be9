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
#include "reports/reportpreview.h"
#include "store/recordchanges.h"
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
#include <QVBoxLayout>
#include <QValidator>

namespace {

const QString kData = QStringLiteral("DATA");
const QString kImporto = QStringLiteral("IMPORTO");
const QString kCompletato = QStringLiteral("COMPLETATO");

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

GridColumn column(const QString &field, Qt::Alignment alignment)
{
    GridColumn c;
    c.field = field;
    c.title = field;
    c.alignment = alignment | Qt::AlignVCenter;
    return c;
}

} // namespace

TFElencoScadenze::TFElencoScadenze(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Elenco  Scadenze"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    QWidget *top = buildTop();
    buildPanel();
    QWidget *bottom = buildBottom();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(top);
    layout->addWidget(m_panel, 1);
    layout->addWidget(bottom);
    fitToScreen(this, {860, 560});

    // The period is the current month; the filter runs once all inputs hold their
    // first values.
    const auto [first, last] = ScheduleFilter::monthOf(QDate::currentDate());
    m_from->setDate(first);
    m_to->setDate(last);
    connect(m_search, &QLineEdit::textChanged, this, &TFElencoScadenze::applyFilter);
    connect(m_hide, &QCheckBox::toggled, this, &TFElencoScadenze::applyFilter);
    connect(m_from, &QDateEdit::dateChanged, this, &TFElencoScadenze::applyFilter);
    connect(m_to, &QDateEdit::dateChanged, this, &TFElencoScadenze::applyFilter);
    applyFilter();
    // Another program's due dates and documents: read again with the same selection and
    // current row.
    followArchiveChanges(this, DM->Events,
                         {QStringLiteral("TSCADENZE"), QStringLiteral("TALLEGATI")}, [] {
                             if (!DM->TScadenze->isEditing())
                                 DM->TScadenze->reopen();
                         });
}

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
    cfg.reload = [] {};
    cfg.removeRow = [](TableView &v) {
        const DueDate read = DueDateStore::fromColumns(v.rowValues(v.currentRow()));
        DueDateStore(*DM).remove(read.id, read);
    };
    cfg.buttonsRow = false;
    m_panel = new ListPanel(*DM->TScadenze, cfg, this);

    DataGrid *grid = m_panel->grid();
    grid->setObjectName(QStringLiteral("DBGScadenze"));
    grid->setContextMenuPolicy(Qt::NoContextMenu);
    grid->setShowGrid(true);
    QHeaderView *header = grid->horizontalHeader();
    // The three middle columns share the free width; the date and the box keep theirs.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(DataColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(CompletatoColumn, QHeaderView::Fixed);
    const QFontMetrics fm(grid->font());
    grid->setColumnWidth(DataColumn, fm.horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
    grid->setColumnWidth(CompletatoColumn, fm.horizontalAdvance(QStringLiteral("COMPLETATO")) + 24);
    m_completedField = DM->TScadenze->fieldIndex(kCompletato);
    m_dateField = DM->TScadenze->fieldIndex(kData);
    m_struckFont = grid->font();
    m_struckFont.setStrikeOut(true);
    grid->viewModel()->setRowStyle(
        [this](int row, int column, int role) { return rowStyle(row, column, role); });
    m_idField = DM->TScadenze->fieldIndex(QStringLiteral("ID"));
    // The paperclip of the due dates with documents: one grouped read at each reading
    // of the rows and each change of a document.
    const auto mark = [this, grid] {
        m_documents =
            AttachmentStore(*DM).counts(AttachmentOwner::DueDate, m_from->date(), m_to->date());
        grid->viewport()->update();
    };
    connect(grid->model(), &QAbstractItemModel::modelReset, this, mark);
    connect(DM->Changes, &RecordChanges::changed, this, [mark](const RecordChange &c) {
        if (c.table == QLatin1String("TALLEGATI"))
            mark();
    });

    m_panel->footer()->setTextStyle(QStringLiteral("font-weight: bold;"));
    connect(grid->model(), &QAbstractItemModel::modelReset, this, &TFElencoScadenze::refreshTotals);
    connect(grid->model(), &QAbstractItemModel::dataChanged, this,
            &TFElencoScadenze::refreshTotals);
    connect(m_panel, &ListPanel::deletionAnswered, this, [this](bool deleted) {
        if (deleted)
            applyFilter();
    });
}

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

    auto *stacked = new QVBoxLayout;
    stacked->setSpacing(4);
    stacked->addWidget(m_panel->editButton());
    stacked->addWidget(m_panel->deleteButton());
    auto *layout = new QHBoxLayout(bottom);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(add);
    layout->addLayout(stacked);
    layout->addStretch();
    auto *invoices = new QVBoxLayout;
    invoices->setSpacing(4);
    invoices->addWidget(m_importButton);
    invoices->addWidget(m_invoiceButton);
    layout->addLayout(invoices);
    layout->addWidget(m_printButton);
    return bottom;
}

ScheduleFilter TFElencoScadenze::filter() const
{
    ScheduleFilter f;
    f.from = m_from->date();
    f.to = m_to->date();
    f.hideCompleted = m_hide->isChecked();
    f.search = m_search->text();
    return f;
}

void TFElencoScadenze::applyFilter()
{
    const ScheduleFilter::Condition c = filter().condition();
    TableView &view = *DM->TScadenze;
    view.setSelection(c.sql, c.params);
    view.open();
}

QVariant TFElencoScadenze::rowStyle(int row, int column, int role) const
{
    if (role == Qt::DecorationRole && column == DescrizioneColumn &&
        m_documents.contains(DM->TScadenze->value(row, m_idField).toInt())) {
        static const QIcon clip(QStringLiteral(":/pictures/graffetta.svg"));
        return clip;
    }
    if (role != Qt::ForegroundRole && role != Qt::FontRole)
        return {};
    // Asked for every cell at every repaint: the field indexes are looked up once.
    const TableView &view = *DM->TScadenze;
    const bool completed = view.value(row, m_completedField).toInt() != 0;
    if (role == Qt::FontRole)
        return completed ? QVariant(m_struckFont) : QVariant();
    if (completed)
        return QBrush(kCompletedGrey);
    // A due date is a day without a time: it is past as soon as its day begins.
    const QDate date = view.value(row, m_dateField).toDate();
    if (date.isValid() && date <= QDate::currentDate())
        return QBrush(kOverdueRed);
    return QBrush(kNormalGrey);
}

double TFElencoScadenze::amountTotal() const
{
    const TableView &view = *DM->TScadenze;
    const int amount = view.fieldIndex(kImporto);
    ScheduleTotal sum;
    for (int row = 0; row < view.rowCount(); ++row)
        sum.add(view.value(row, amount));
    return sum.value();
}

void TFElencoScadenze::refreshTotals()
{
    m_panel->refreshFooter(); // the row count under DATA, as the list pattern writes it
    m_panel->footer()->setText(ImportoColumn, Formats::money(amountTotal()));
}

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
    if (window.changedSchedule())
        applyFilter();
}

void TFElencoScadenze::BVediFatturaClick()
{
    const TableView &view = *DM->TScadenze;
    if (view.isEmpty() || view.currentRow() < 0)
        return;
    TFFattura::showForDueDate(view.value(QStringLiteral("ID")).toInt(), this);
}

void TFElencoScadenze::showEvent(QShowEvent *event)
{
    if (!event->spontaneous() && !m_placed) {
        m_placed = true;
        if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            QRect r(QPoint(0, 0), frameGeometry().size());
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
    QDialog::showEvent(event);
    m_search->setFocus(Qt::OtherFocusReason);
}
