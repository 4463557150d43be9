#include "duedates/tfscadenze.h"

#include "attachments/attachmentlist.h"
#include "duedatescore/duedatestore.h"
#include "formats/formats.h"
#include "forms/navigator.h"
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
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kDescriptionLimit = 250;
constexpr int kAmountLimit = 10;
constexpr int kNameLimit = 255; // the width of CONTROPARTE
const QColor kAmountGreen(0x00, 0x80, 0x00);

QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(buddy);
    return l;
}

} // namespace

TFScadenze::TFScadenze(const DueDate &dueDate, QWidget *parent)
    : EditorWindow(parent), m_value(dueDate)
{
    setWindowTitle(QStringLiteral("Scadenze"));
    buildWindow();

    // The names are in the list before the value is shown: filling the list changes
    // nothing of the value.
    loadCounterparts();
    m_dateBinding = bindValue(m_date);
    m_counterpartBinding = bindValue(m_counterpart);
    m_descriptionBinding = bindValue(m_description);
    m_amountBinding = bindValue(m_amount);
    m_completedBinding = bindValue(m_completed);
    if (dueDate.id != 0)
        m_read = dueDate;
    showValue(dueDate);
    setClean(true);
    setInitialFocus(m_date);
}

DueDate TFScadenze::newDueDate()
{
    DueDate d;
    d.date = QDate::currentDate();
    d.amount = Money();
    return d;
}

QVariant TFScadenze::savedId() const
{
    return m_saved ? QVariant(m_saved->id) : QVariant();
}

void TFScadenze::showValue(const DueDate &d)
{
    m_dateBinding->setValue(d.date.isValid() ? QVariant(d.date) : QVariant());
    m_counterpartBinding->setValue(d.counterpart);
    m_descriptionBinding->setValue(d.description);
    m_amountBinding->setValue(d.amount ? Formats::editableAmount(*d.amount) : QString());
    m_completedBinding->setValue(d.completed ? 1 : 0);
}

DueDate TFScadenze::edited() const
{
    DueDate d = m_value;
    d.date = m_date->date();
    d.counterpart = m_counterpart->currentText();
    d.description = m_description->toPlainText();
    const QString amount = m_amount->text().trimmed();
    if (amount.isEmpty())
        d.amount.reset();
    else
        d.amount = Formats::parseMoney(amount, nullptr);
    d.completed = m_completed->isChecked();
    return d;
}

void TFScadenze::writeRow()
{
    // The due date and its documents in one write: neither stays without the other.
    RecordWrite write(*DM, *DM->TSTScadenze);
    const DueDate saved = DueDateStore(*DM, &write).save(edited(), m_read);
    m_attachments->apply(write, saved.id);
    write.commit();
    m_attachments->saved(saved.id);
    m_saved = saved;
    m_value = *m_saved;
    m_read = m_saved;
}

QString TFScadenze::valueTable() const
{
    return QStringLiteral("TSCADENZE");
}

bool TFScadenze::reloadValue()
{
    const std::optional<DueDate> now = DueDateStore(*DM).load(m_value.id);
    if (!now)
        return false;
    m_value = *now;
    m_read = now;
    showValue(*now);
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
    grid->setColumnStretch(1, 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(14);
    outer->addLayout(grid);
    m_attachments = new AttachmentList(AttachmentOwner::DueDate, m_value.id, this);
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
    const QStringList names = DM->contactNames();
    // The row's counterpart is what the box shows; a new list must not change it.
    const QSignalBlocker blocker(m_counterpart);
    const QString text = m_counterpart->currentText();
    m_counterpart->clear();
    m_counterpart->addItems(names);
    m_counterpart->setCurrentIndex(m_counterpart->findText(text));
    m_counterpart->setEditText(text);
}

void TFScadenze::BRubricaClick()
{
    openScreen(Screen::Contacts, this);
    loadCounterparts();
}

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
    if (!m_amount->text().trimmed().isEmpty())
        Formats::parseMoney(m_amount->text(), &amountOk);
    if (!amountOk) {
        DM->Notifica(
            QStringLiteral("Attenzione, l'importo \"%1\" non è valido!").arg(m_amount->text()));
        m_amount->setFocus();
        m_amount->selectAll();
        return false;
    }
    return true;
}

void TFScadenze::showEvent(QShowEvent *event)
{
    EditorWindow::showEvent(event);
    if (!m_tabOrderApplied) {
        m_tabOrderApplied = true;
        // The inputs in the order the card reads, then "&Salva (F10)", "&Annulla".
        const QList<QWidget *> order{m_date,       m_counterpart, m_description,
                                     m_amount,     m_completed,   m_attachments->view(),
                                     saveButton(), cancelButton()};
        for (int i = 0; i + 1 < order.size(); ++i)
            setTabOrder(order[i], order[i + 1]);
    }
}
