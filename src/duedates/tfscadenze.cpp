/*
 * Edits one due date together with its repetition and its attached documents. showValue() and
 * showSeries() carry stored data into the boxes, edited() and editedSeries() read the boxes back,
 * and writeRow() saves row, series and attachments in a single RecordWrite. m_edit holds the row
 * as last read or stored, and m_occurrence its place in a series, empty when it belongs to none;
 * both are renewed together on loading and after saving. writeRow() counts on validate() having
 * accepted the boxes, because it does not check the amount or the end date itself.
 */
#include "duedates/tfscadenze.h"

#include "attachments/attachmentlist.h"
#include "duedatescore/duedatestore.h"
#include "formats/formats.h"
#include "forms/navigator.h"
#include "store/namelists.h"
#include "store/recordwrite.h"
#include "store/tdm.h"
#include "widgets/amountvalidator.h"
#include "widgets/datebox.h"
#include "widgets/fieldbinding.h"
#include "widgets/textlimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kDescriptionLimit = 250;
constexpr int kAmountLimit = 10;
constexpr int kNameLimit = 255; // the width of CONTROPARTE
const QColor kAmountGreen(0x00, 0x80, 0x00);
// The repetitions offered, by months; 0 is none.
const int kRepeatMonths[] = {0, 1, 2, 3, 6, 12};
// The values are the positions of the entries in m_endKind, so they must keep the order in which
// buildRepetition() adds them.
enum EndKind { EndNever, EndOnDay, EndAfterTimes };

QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(buddy);
    return l;
}

} // namespace

TFScadenze::TFScadenze(const DueDate &dueDate, QWidget *parent)
    : EditorWindow(parent), m_edit(dueDate)
{
    setWindowTitle(QStringLiteral("Scadenze"));
    buildWindow();

    // The names are in the list before the value is shown: filling the list changes
    // nothing of the value.
    loadCounterparts();
    // The description must not change between buildWindow() and its binding here, because
    // limitDescription() is already connected and reads m_descriptionBinding.
    m_dateBinding = bindValue(m_date);
    m_counterpartBinding = bindValue(m_counterpart);
    m_descriptionBinding = bindValue(m_description);
    m_amountBinding = bindValue(m_amount);
    m_completedBinding = bindValue(m_completed);
    showValue(dueDate);
    m_occurrence = SeriesStore::read(*DM, dueDate.id);
    showSeries();
    // Showing the value can mark the window as changed, so it is declared clean only once
    // everything is filled in.
    setClean(true);
    setInitialFocus(m_date);
}

// The amount is present, a default Money, which differs from the absent amount that edited() gives
// for an empty box.
DueDate TFScadenze::newDueDate()
{
    DueDate d;
    d.date = QDate::currentDate();
    d.amount = Money();
    return d;
}

// An invalid date is passed as a null QVariant and an absent amount as empty text, so both show as
// empty boxes.
void TFScadenze::showValue(const DueDate &d)
{
    m_dateBinding->setValue(d.date.isValid() ? QVariant(d.date) : QVariant());
    m_counterpartBinding->setValue(d.counterpart);
    m_descriptionBinding->setValue(d.description);
    m_amountBinding->setValue(d.amount ? Formats::editableAmount(*d.amount) : QString());
    m_completedBinding->setValue(d.completed ? 1 : 0);
}

// Starts from the value held in m_edit, so the id and any field without a box of its own survive
// the edit.
DueDate TFScadenze::edited() const
{
    DueDate d = m_edit.value();
    d.date = m_date->date();
    d.counterpart = m_counterpart->currentText();
    d.description = m_description->toPlainText();
    const QString amount = m_amount->text().trimmed();
    // Empty and zero are kept apart: a blank box gives no amount, while "0" gives an amount of
    // zero. The parse result is not checked here, since validate() has already turned away text
    // that is no amount.
    if (amount.isEmpty())
        d.amount.reset();
    else
        d.amount = Formats::parseMoney(amount, nullptr);
    d.completed = m_completed->isChecked();
    return d;
}

// Builds the series the repetition boxes describe, with the given date as that of the occurrence
// being edited. It returns nothing when no repetition is chosen, which writeRow() reads as the end
// of an existing series.
std::optional<DueDateSeries> TFScadenze::editedSeries(const QDate &first) const
{
    const int months = m_repeat->currentData().toInt();
    if (months == 0)
        return std::nullopt;
    DueDateSeries s;
    if (m_occurrence) {
        // The copy keeps the series' id, so saving it changes that series instead of making
        // another. Occurrences count from 0: if number 3 of a monthly series is moved to 15 June,
        // going back three steps puts the start at 15 March.
        s = m_occurrence->series;
        // The occurrence's own date places the whole series.
        s.start = DueDateSeries::step(first, months, -m_occurrence->number);
    } else {
        // A due date that is not yet repeated becomes occurrence 0, so its own date is the start.
        s.start = first;
    }
    s.months = months;
    // Both ends are set anew each time, so at most the chosen one remains. A date or count left in
    // a hidden box is not stored.
    s.until = m_endKind->currentIndex() == EndOnDay ? m_until->date() : QDate();
    s.times.reset();
    if (m_endKind->currentIndex() == EndAfterTimes)
        s.times = m_times->value();
    return s;
}

// Saves the row, then its series and the later occurrences, then the attachments, and commits them
// together. The question about later occurrences is asked before the RecordWrite is opened, so no
// write is pending while the user decides.
void TFScadenze::writeRow()
{
    const DueDate value = edited();
    const std::optional<DueDateSeries> series = editedSeries(value.date);
    // An occurrence changed in more than its tick: this one alone, or the following too.
    bool following = false;
    if (m_occurrence && m_edit.asRead()) {
        // The tick is made equal before comparing, so completing an occurrence asks nothing.
        // Changing its amount from 100 to 120, moving its date or altering or removing the
        // repetition does ask.
        DueDate was = *m_edit.asRead();
        was.completed = value.completed;
        const bool changed = !(was == value) || !series || !(*series == m_occurrence->series);
        // A "no" saves this row alone and leaves the stored series rule as it was.
        if (changed)
            following = DM->Conferma(QStringLiteral("La scadenza fa parte di una serie ripetuta. "
                                                    "Modificare anche tutte le scadenze "
                                                    "successive?"));
    }
    // Both stores work through this one write, so nothing they do stands apart from the commit()
    // at the end.
    RecordWrite write(*DM, *DM->TSTScadenze);
    DueDateStore dueDates(*DM, &write);
    SeriesStore store(*DM, write);
    const DueDate saved = dueDates.save(value, m_edit.asRead());
    // The series is saved before the link because the link needs its id. The row joins as
    // occurrence 0, matching the start date that editedSeries() gave.
    if (!m_occurrence && series) {
        const DueDateSeries made = store.save(*series);
        store.link(saved.id, made.id, 0);
    } else if (m_occurrence && following) {
        // When the repetition was removed, the old rule is shortened instead. Numbers start at 0,
        // so ending with this occurrence takes number + 1 times: occurrence 4 leaves a series of
        // 5.
        DueDateSeries rule = series.value_or(m_occurrence->series);
        if (!series) // no more repetitions: the series ends with this occurrence
            rule.times = m_occurrence->number + 1;
        store.save(rule);
        for (const DueDate &next : store.following(rule.id, m_occurrence->number)) {
            // Completed occurrences are left exactly as they are, even when they lie past the new
            // end.
            if (next.completed)
                continue;
            // The number comes from the row's own link and is not counted in this loop, so skipped
            // rows do not shift the dates of those after them.
            const std::optional<int> number = [&]() -> std::optional<int> {
                const std::optional<SeriesStore::Occurrence> o = store.occurrenceOf(next.id);
                return o ? std::optional<int>(o->number) : std::nullopt;
            }();
            // The date follows from the rule's moved start. If occurrence 2 of a monthly series
            // goes from 10 to 15 March, the start becomes 15 January and occurrence 3 falls on 15
            // April.
            const std::optional<QDate> date = number ? rule.occurrence(*number) : std::nullopt;
            if (!date) {
                // Past the series' new end.
                store.unlink(next.id);
                // The row is removed only after its link to the series, so no link is left
                // pointing at a missing due date.
                dueDates.remove(next.id, next);
                continue;
            }
            // Starts from the later row, so its id and other fields stay its own. The date comes
            // from the rule, the rest from the occurrence just saved.
            DueDate changed = next;
            changed.date = *date;
            changed.description = saved.description;
            changed.counterpart = saved.counterpart;
            changed.amount = saved.amount;
            dueDates.save(changed, next);
        }
    }
    // The occurrence is looked up again because m_occurrence is still empty when the series was
    // made in this same write.
    if (m_occurrence || series)
        if (const std::optional<SeriesStore::Occurrence> o = store.occurrenceOf(saved.id))
            store.advance(QDate::currentDate(), o->series.id);
    // The documents of its "Alle&gati" list in the same write: neither stays without
    // the other.
    m_attachments->apply(write, saved.id);
    // The window's own state is renewed only after the commit. If a step above throws, m_edit and
    // m_occurrence still describe the row as it was last read or stored.
    write.commit();
    m_attachments->saved(saved.id);
    m_edit.stored(saved);
    m_occurrence = SeriesStore::read(*DM, saved.id);
}

// Each entry of m_repeat carries its number of months as item data. The other methods read the
// months from there, so the order and wording of the entries can change freely.
void TFScadenze::buildRepetition(QGridLayout *grid, int row)
{
    m_repeat = new QComboBox(this);
    m_repeat->setObjectName(QStringLiteral("CBRipeti"));
    for (int months : kRepeatMonths)
        m_repeat->addItem(DueDateSeries::nameOf(months), months);
    m_endKind = new QComboBox(this);
    m_endKind->setObjectName(QStringLiteral("CBFine"));
    m_endKind->addItems(
        {QStringLiteral("Mai"), QStringLiteral("Il giorno"), QStringLiteral("Dopo")});
    m_until = new DateBox(this);
    m_until->setObjectName(QStringLiteral("DBFine"));
    m_until->setInputMask(QStringLiteral("99/99/9999; "));
    m_times = new QSpinBox(this);
    m_times->setObjectName(QStringLiteral("ETVolte"));
    m_times->setRange(1, 999);
    m_times->setSuffix(QStringLiteral(" volte"));

    auto *repeatRow = new QHBoxLayout;
    repeatRow->setSpacing(8);
    repeatRow->addWidget(m_repeat);
    repeatRow->addSpacing(12);
    auto *endLabel = caption(QStringLiteral("Fine :"), m_endKind, this);
    endLabel->setObjectName(QStringLiteral("endLabel"));
    repeatRow->addWidget(endLabel);
    repeatRow->addWidget(m_endKind);
    repeatRow->addWidget(m_until);
    repeatRow->addWidget(m_times);
    repeatRow->addStretch();
    grid->addWidget(caption(QStringLiteral("Ripeti :"), m_repeat, this), row, 0);
    grid->addLayout(repeatRow, row, 1);

    // Shared by the two boxes that decide which end inputs are shown and enabled. The date and the
    // count affect no other input, so they only mark the window as changed.
    const auto touched = [this] {
        showEndInputs();
        setClean(false);
    };
    connect(m_repeat, &QComboBox::currentIndexChanged, this, touched);
    connect(m_endKind, &QComboBox::currentIndexChanged, this, touched);
    connect(m_until, &DateBox::dateChanged, this, [this] { setClean(false); });
    connect(m_times, &QSpinBox::valueChanged, this, [this] { setClean(false); });
}

// Signals are blocked so that showing a stored series does not count as an edit. That also
// silences the handler that adapts the end inputs, which is why showEndInputs() is called at the
// end.
void TFScadenze::showSeries()
{
    const QSignalBlocker a(m_repeat), b(m_endKind), c(m_until), d(m_times);
    // The defaults are set first because a reload may show a row that is no longer in a series.
    // The 12 is just the count offered when "Dopo" is chosen.
    m_repeat->setCurrentIndex(0);
    m_endKind->setCurrentIndex(EndNever);
    m_until->setDate(QDate());
    m_times->setValue(12);
    if (m_occurrence) {
        const DueDateSeries &s = m_occurrence->series;
        // findData() gives -1 for a number of months that is not among the entries, and max()
        // turns that into entry 0, no repetition.
        m_repeat->setCurrentIndex(std::max(0, m_repeat->findData(s.months)));
        // A series with both an end date and a count is shown by its date.
        if (s.until.isValid()) {
            m_endKind->setCurrentIndex(EndOnDay);
            m_until->setDate(s.until);
        } else if (s.times) {
            m_endKind->setCurrentIndex(EndAfterTimes);
            m_times->setValue(*s.times);
        }
    }
    showEndInputs();
}

// The kind of end decides which input is visible, the repetition whether it can be used. Without a
// repetition, a chosen end stays in view but disabled.
void TFScadenze::showEndInputs()
{
    const bool repeated = m_repeat->currentData().toInt() != 0;
    m_endKind->setEnabled(repeated);
    m_until->setVisible(m_endKind->currentIndex() == EndOnDay);
    m_until->setEnabled(repeated);
    m_times->setVisible(m_endKind->currentIndex() == EndAfterTimes);
    m_times->setEnabled(repeated);
}

QString TFScadenze::valueTable() const
{
    return QStringLiteral("TSCADENZE");
}

// When m_edit does not accept the loaded row, the boxes and the series are left untouched.
// Otherwise the series is read again too, since the row may have joined or left one.
bool TFScadenze::reloadValue()
{
    if (!m_edit.reload(DueDateStore(*DM).load(m_edit.id())))
        return false;
    showValue(m_edit.value());
    m_occurrence = SeriesStore::read(*DM, m_edit.id());
    showSeries();
    return true;
}

void TFScadenze::buildWindow()
{
    m_date = new DateBox(this);
    m_date->setObjectName(QStringLiteral("DBData"));
    // An empty date shows as blanks between the separators.
    m_date->setInputMask(QStringLiteral("99/99/9999; "));

    m_counterpart = new QComboBox(this);
    m_counterpart->setObjectName(QStringLiteral("CBControparte"));
    m_counterpart->setEditable(true);
    // A typed name stays a text of this due date: the list mirrors the registry.
    m_counterpart->setInsertPolicy(QComboBox::NoInsert);
    m_counterpart->setMaxVisibleItems(16);
    m_counterpart->setMinimumContentsLength(32);
    m_counterpart->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_counterpart->lineEdit()->setMaxLength(kNameLimit);

    m_contacts = new QToolButton(this);
    m_contacts->setObjectName(QStringLiteral("BRubrica"));
    const QString picture = QStringLiteral(":/pictures/button_rubrica.svg");
    m_contacts->setIcon(QFile::exists(picture)
                            ? QIcon(picture)
                            : style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_contacts->setIconSize(QSize(20, 20));
    m_contacts->setToolTip(QStringLiteral("Rubrica"));
    m_contacts->setAutoRaise(true);
    m_contacts->setFocusPolicy(Qt::NoFocus);

    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("EDescrizione"));
    m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_description->setTabChangesFocus(true);
    // Room for four lines of text, plus 12 pixels for the frame and margins.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 4 + 12);

    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("EImporto"));
    // Ten characters for the number; the thousands points typed with it are not
    // counted, so "1.234.567,89" keeps its cents.
    m_amount->setValidator(new AmountValidator(QStringLiteral("0-9.,+-"), kAmountLimit, m_amount));
    m_amount->setMaxLength(AmountValidator::maxLengthFor(kAmountLimit));
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_amount->setFixedWidth(
        m_amount->fontMetrics().horizontalAdvance(QStringLiteral("0000000000,00")));
    QPalette green = m_amount->palette();
    green.setColor(QPalette::Text, kAmountGreen);
    m_amount->setPalette(green);
    QFont bold = m_amount->font();
    bold.setBold(true);
    m_amount->setFont(bold);

    m_completed = new QCheckBox(QStringLiteral("Completato"), this);
    m_completed->setObjectName(QStringLiteral("CBCompletato"));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->addWidget(caption(QStringLiteral("Data : "), m_date, this), 0, 0);
    grid->addWidget(m_date, 0, 1, Qt::AlignLeft);
    auto *counterpartRow = new QHBoxLayout;
    counterpartRow->addWidget(m_counterpart, 1);
    counterpartRow->addWidget(m_contacts);
    grid->addWidget(caption(QStringLiteral("Controparte :"), m_counterpart, this), 1, 0);
    grid->addLayout(counterpartRow, 1, 1);
    auto *descriptionLabel = caption(QStringLiteral("Descrizione :"), m_description, this);
    descriptionLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(descriptionLabel, 2, 0);
    grid->addWidget(m_description, 2, 1);
    grid->addWidget(caption(QStringLiteral("Importo :"), m_amount, this), 3, 0);
    grid->addWidget(m_amount, 3, 1, Qt::AlignLeft);
    grid->addWidget(m_completed, 4, 1, Qt::AlignLeft);
    buildRepetition(grid, 5);
    grid->setColumnStretch(1, 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(14);
    outer->addLayout(grid);
    // Takes the id from m_edit, which the constructor sets before calling buildWindow(). The id is
    // given again in writeRow(), where the saved row supplies it.
    m_attachments = new AttachmentList(AttachmentOwner::DueDate, m_edit.id(), this);
    m_attachments->acceptDropsOn(this);
    connect(m_attachments, &AttachmentList::changed, this, [this] { setClean(false); });
    outer->addWidget(m_attachments);
    outer->addWidget(buttonsRow());

    connect(m_description, &QPlainTextEdit::textChanged, this, &TFScadenze::limitDescription);
    connect(m_contacts, &QToolButton::clicked, this, &TFScadenze::BRubricaClick);
}

void TFScadenze::limitDescription()
{
    // Connected before the box is bound, so its binding still holds the text as it
    // was before this change.
    trimTypedExcess(*m_description, m_descriptionBinding->value().toString(), kDescriptionLimit);
}

void TFScadenze::loadCounterparts()
{
    const QStringList names = DM->Names->contacts();
    // The row's counterpart is what the box shows; a new list must not change it.
    const QSignalBlocker blocker(m_counterpart);
    // Clearing the list also empties the edit line, so the text is taken first and put back at the
    // end.
    const QString text = m_counterpart->currentText();
    m_counterpart->clear();
    m_counterpart->addItems(names);
    // A name that is not in the registry gives -1, which selects nothing and blanks the edit line.
    // Setting the text has to come after this step to bring such a name back.
    m_counterpart->setCurrentIndex(m_counterpart->findText(text));
    m_counterpart->setEditText(text);
}

void TFScadenze::BRubricaClick()
{
    openScreen(Screen::Contacts, this);
    // The user may just have changed the contacts there: their names are read again.
    DM->Names->forget(NameLists::List::Contacts);
    loadCounterparts();
}

// Checks the boxes from top to bottom and stops at the first one that fails, so the user gets one
// message at a time.
bool TFScadenze::validate()
{
    if (!m_date->hasDate()) {
        DM->Notifica(QStringLiteral("Attenzione, non è stata specificata la data della scadenza!"));
        m_date->setFocus();
        return false;
    }
    if (!requireText(m_description,
                     QStringLiteral("Attenzione, non è stata specificata la descrizione!")))
        return false;
    // A text that is no amount would otherwise be stored as 0 without a word.
    bool amountOk = true;
    // An empty box is accepted and skips the parse, because a due date may have no amount.
    if (!m_amount->text().trimmed().isEmpty())
        Formats::parseMoney(m_amount->text(), &amountOk);
    if (!amountOk) {
        DM->Notifica(
            QStringLiteral("Attenzione, l'importo \"%1\" non è valido!").arg(m_amount->text()));
        m_amount->setFocus();
        m_amount->selectAll();
        return false;
    }
    // An invalid end date in a series means no end date at all, so an empty box here would turn
    // "Il giorno" into an endless repetition.
    if (m_repeat->currentData().toInt() != 0 && m_endKind->currentIndex() == EndOnDay &&
        !m_until->hasDate()) {
        DM->Notifica(QStringLiteral("Attenzione, non è stata specificata la data di fine della "
                                    "ripetizione!"));
        m_until->setFocus();
        return false;
    }
    // Checks the same series that writeRow() would save. An empty refusal means it is acceptable,
    // and without a repetition there is nothing to check.
    if (const std::optional<DueDateSeries> series = editedSeries(m_date->date())) {
        const QString refusal = series->refusal();
        if (!refusal.isEmpty()) {
            DM->Notifica(refusal);
            m_until->setFocus();
            return false;
        }
    }
    return true;
}

void TFScadenze::showEvent(QShowEvent *event)
{
    EditorWindow::showEvent(event);
    // A show event comes each time the window is shown, but the tab order needs setting just once.
    if (!m_tabOrderApplied) {
        m_tabOrderApplied = true;
        // The inputs in the order the card reads, then "&Salva (F10)", "&Annulla".
        const QList<QWidget *> order{
            m_date,       m_counterpart, m_description, m_amount, m_completed,
            m_repeat,     m_endKind,     m_until,       m_times,  m_attachments->view(),
            saveButton(), cancelButton()};
        // Links each input to the next, so the loop stops one short of the end: twelve widgets
        // make eleven pairs.
        for (int i = 0; i + 1 < order.size(); ++i)
            setTabOrder(order[i], order[i + 1]);
    }
}
