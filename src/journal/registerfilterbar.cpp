#include "journal/registerfilterbar.h"

#include "journal/tfpnota.h"
#include "store/namelists.h"
#include "store/tdm.h"
#include "widgets/datebox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTimer>

namespace {

// The position is the month's number, from 1 for GENNAIO to 12 for DICEMBRE, and 0 stands for a
// free period. takeFilter(), onDateChanged() and startOnToday() count on this order.
const char *const kMonths[] = {"<PERIODO>", "GENNAIO",  "FEBBRAIO", "MARZO",  "APRILE",
                               "MAGGIO",    "GIUGNO",   "LUGLIO",   "AGOSTO", "SETTEMBRE",
                               "OTTOBRE",   "NOVEMBRE", "DICEMBRE"};

QComboBox *filterBox(const QString &name, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    // Otherwise Enter would add each typed filter text to the list of names.
    c->setInsertPolicy(QComboBox::NoInsert);
    // A filter is "contains": completing "Ross" to the first "Rossi ..." of the list
    // would narrow it to one name behind the user's back.
    c->setCompleter(nullptr);
    c->setMaxVisibleItems(16);
    c->setMinimumContentsLength(10);
    // The size hint follows ten characters instead of the longest name, so a long entry cannot
    // stretch the bar; spare width still comes through the expanding policy.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return c;
}

// A box's caption; one with "&" takes the focus to its box with Alt and the letter.
QLabel *label(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(buddy);
    return l;
}

} // namespace

RegisterFilterBar::RegisterFilterBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("filterArea"));
    setFrameShape(QFrame::StyledPanel);
    auto *g = new QGridLayout(this);
    g->setContentsMargins(8, 6, 8, 6);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(5);
    buildLogo(g);
    buildBoxes(g);
    connectBoxes();
    // A change of a list is taken once the step that made it is over: an import that
    // adds contacts and a category fills the boxes once.
    connect(DM->Names, &NameLists::changed, this, [this] {
        if (m_reloadQueued)
            return;
        m_reloadQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_reloadQueued = false;
            reloadLists();
        });
    });
}

void RegisterFilterBar::buildLogo(QGridLayout *g)
{
    m_logo = new QLabel(this);
    QSvgRenderer logo(QStringLiteral(":/pictures/logo.svg"));
    if (logo.isValid()) {
        const QRectF box = logo.viewBoxF();
        const qreal ratio = devicePixelRatioF();
        // The picture is made in device pixels and shown in logical ones: a box 100 wide at a
        // ratio of 2 gives 100 * 0.8 * 2 = 160 pixels, shown 80 wide and sharp on a dense screen.
        QPixmap picture((box.size() * 0.8 * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        logo.render(&painter, QRectF(QPointF(0, 0), box.size() * 0.8));
        // Painting must be over before the label takes its copy of the pixmap.
        painter.end();
        m_logo->setPixmap(picture);
        m_logo->setFixedSize((box.size() * 0.8).toSize());
    }
    g->addWidget(m_logo, 0, 0, 3, 1, Qt::AlignLeft | Qt::AlignVCenter);
    g->setColumnMinimumWidth(0, m_logo->width() + 6);
}

// One flat list of the boxes and their captions, row by row.
//
// The Alt letters of the boxes must clash with none of the window's buttons: "&Nuovo
// Movimento", "&Modifica", "&Elimina", "Im&porta Estratto Conto", "&Riepilogo",
// "&Stampa", "&Invia al Consulente", "&Esporta in XLS", "S&torico", "Movimenti
// e&liminati", "&Chiusura periodo". That leaves no letter of "Mese", and "a" and "o"
// for the six captions that have nothing else: they go to "Al" and "Anno", and the
// month list, the counterpart, the operation text and "Solo cassa" are one Tab (or an
// arrow) from a box that has a letter. "z" stays free for a button to come.
void RegisterFilterBar::buildBoxes(QGridLayout *g)
{
    m_allButton = new QRadioButton(QStringLiteral("T&utti"), this);
    m_allButton->setObjectName(QStringLiteral("allButton"));
    m_cashOnlyButton = new QRadioButton(QStringLiteral("Solo cassa"), this);
    m_cashOnlyButton->setObjectName(QStringLiteral("cashOnlyButton"));
    m_bankOnlyButton = new QRadioButton(QStringLiteral("Solo &banca :"), this);
    m_bankOnlyButton->setObjectName(QStringLiteral("bankOnlyButton"));
    m_scope = new QButtonGroup(this);
    m_scope->addButton(m_allButton);
    m_scope->addButton(m_cashOnlyButton);
    m_scope->addButton(m_bankOnlyButton);
    m_allButton->setChecked(true);
    m_bankBox = filterBox(QStringLiteral("bankBox"), this);
    m_bankBox->setEnabled(false);
    auto *scopeRow = new QHBoxLayout;
    scopeRow->setSpacing(10);
    scopeRow->addWidget(m_allButton);
    scopeRow->addWidget(m_cashOnlyButton);
    scopeRow->addWidget(m_bankOnlyButton);
    scopeRow->addWidget(m_bankBox, 1);
    g->addLayout(scopeRow, 0, 1, 1, 4);

    m_monthBox = new QComboBox(this);
    m_monthBox->setObjectName(QStringLiteral("monthBox"));
    for (const char *m : kMonths)
        m_monthBox->addItem(QLatin1String(m));
    m_monthBox->setMaxVisibleItems(13);
    m_yearBox = new QSpinBox(this);
    m_yearBox->setObjectName(QStringLiteral("yearBox"));
    m_yearBox->setRange(2000, 2200);
    m_yearBox->setSingleStep(1);
    m_yearBox->setValue(qBound(2000, QDate::currentDate().year(), 2200));
    m_yearBox->installEventFilter(this);
    g->addWidget(label(QStringLiteral("Mese :"), m_monthBox, this), 0, 5);
    g->addWidget(m_monthBox, 0, 6);
    g->addWidget(label(QStringLiteral("Ann&o :"), m_yearBox, this), 0, 7);
    g->addWidget(m_yearBox, 0, 8);

    m_counterpartBox = filterBox(QStringLiteral("counterpartBox"), this);
    m_categoryBox = filterBox(QStringLiteral("categoryBox"), this);
    m_fromBox = new DateBox(this);
    m_fromBox->setObjectName(QStringLiteral("fromBox"));
    m_toBox = new DateBox(this);
    m_toBox->setObjectName(QStringLiteral("toBox"));
    g->addWidget(label(QStringLiteral("Controparte :"), m_counterpartBox, this), 1, 1);
    g->addWidget(m_counterpartBox, 1, 2);
    g->addWidget(label(QStringLiteral("Cate&goria :"), m_categoryBox, this), 1, 3);
    g->addWidget(m_categoryBox, 1, 4);
    g->addWidget(label(QStringLiteral("&Dal :"), m_fromBox, this), 1, 5);
    g->addWidget(m_fromBox, 1, 6);
    g->addWidget(label(QStringLiteral("&Al :"), m_toBox, this), 1, 7);
    g->addWidget(m_toBox, 1, 8);

    m_operationBox = new QLineEdit(this);
    m_operationBox->setObjectName(QStringLiteral("operationBox"));
    m_BDettagli = new QPushButton(QStringLiteral("Visualizza Dettagli"), this);
    m_BDettagli->setObjectName(QStringLiteral("BDettagli"));
    m_BDettagli->setAutoDefault(false); // Enter belongs to the grid
    g->addWidget(label(QStringLiteral("Descrizione :"), m_operationBox, this), 2, 1);
    g->addWidget(m_operationBox, 2, 2, 1, 3);
    g->addWidget(m_BDettagli, 2, 5, 1, 4);
    g->setColumnStretch(2, 1);
    g->setColumnStretch(4, 1);
}

void RegisterFilterBar::connectBoxes()
{
    // Changing the choice toggles two buttons, the old one off and the new one on. Reacting to
    // "on" alone gives one changed() for each choice.
    connect(m_allButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            onScopeChosen(false);
    });
    connect(m_cashOnlyButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            onScopeChosen(false);
    });
    connect(m_bankOnlyButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            onScopeChosen(true);
    });
    connect(m_monthBox, &QComboBox::currentIndexChanged, this, [this] { emit changed(); });
    connect(m_yearBox, &QSpinBox::valueChanged, this, [this] { emit changed(); });
    // The texts apply when the user leaves the box, presses Enter or picks from a
    // list: a refresh per keystroke would re-read the journal for every letter.
    for (QComboBox *c : {m_bankBox, m_counterpartBox, m_categoryBox}) {
        // activated comes only from the user's own pick, so filling the list or setting the text
        // from code does not count as leaving the box.
        connect(c, &QComboBox::activated, this, &RegisterFilterBar::textsLeft);
        connect(c->lineEdit(), &QLineEdit::editingFinished, this, &RegisterFilterBar::textsLeft);
    }
    connect(m_operationBox, &QLineEdit::editingFinished, this, &RegisterFilterBar::textsLeft);
    // The flag tells the shared handler which end of the period moved: true for the start.
    connect(m_fromBox, &DateBox::dateChanged, this, [this] { onDateChanged(true); });
    connect(m_toBox, &DateBox::dateChanged, this, [this] { onDateChanged(false); });
    connect(m_fromBox, &QLineEdit::editingFinished, this, [this] { emit dateLeft(m_fromBox); });
    connect(m_toBox, &QLineEdit::editingFinished, this, [this] { emit dateLeft(m_toBox); });
}

RegisterFilter RegisterFilterBar::filter() const
{
    RegisterFilter f;
    f.periodStart = m_fromBox->date();
    f.periodEnd = m_toBox->date();
    // The bank text counts whatever the scope, also when its box is disabled.
    f.bank = m_bankBox->currentText();
    f.operation = m_operationBox->text();
    f.counterpart = m_counterpartBox->currentText();
    f.category = m_categoryBox->currentText();
    // "Tutti" has no branch of its own: the scope then keeps the value a new RegisterFilter starts
    // with.
    if (m_cashOnlyButton->isChecked())
        f.scope = RegisterFilter::Scope::CashOnly;
    else if (m_bankOnlyButton->isChecked())
        f.scope = RegisterFilter::Scope::BankOnly;
    return f;
}

// The filter to use for a refresh: a chosen month overrides whatever the date boxes hold, while
// <PERIODO> leaves them alone. Unlike filter(), it can therefore change what the boxes show.
RegisterFilter RegisterFilterBar::takeFilter()
{
    const int month = m_monthBox->currentIndex();
    if (month >= 1 && month <= 12) {
        const auto [first, last] = RegisterFilter::monthPeriod(month, m_yearBox->value());
        // Both dates are replaced or neither, so the period never mixes one end of the month with
        // an older date. As they are the month's own ends, onDateChanged() does not take them for
        // a free period.
        if (first.isValid() && last.isValid()) {
            m_fromBox->setDate(first);
            m_toBox->setDate(last);
        }
    }
    return filter();
}

void RegisterFilterBar::showFilter(const RegisterFilter &f, int month, int year)
{
    // The blockers last until the method returns. Without them each box set below could ask for a
    // refresh with a half-filled filter, and a date could set the month just shown back to
    // <PERIODO>.
    const QSignalBlocker blockers[] = {
        QSignalBlocker(m_monthBox),      QSignalBlocker(m_yearBox),
        QSignalBlocker(m_fromBox),       QSignalBlocker(m_toBox),
        QSignalBlocker(m_bankBox),       QSignalBlocker(m_counterpartBox),
        QSignalBlocker(m_categoryBox),   QSignalBlocker(m_operationBox),
        QSignalBlocker(m_allButton),     QSignalBlocker(m_cashOnlyButton),
        QSignalBlocker(m_bankOnlyButton)};
    m_monthBox->setCurrentIndex(month);
    m_yearBox->setValue(year);
    m_fromBox->setDate(f.periodStart);
    m_toBox->setDate(f.periodEnd);
    // Set as text rather than picked from the list, since a filter may be just a part of a name.
    m_bankBox->setEditText(f.bank);
    m_counterpartBox->setEditText(f.counterpart);
    m_categoryBox->setEditText(f.category);
    m_operationBox->setText(f.operation);
    QRadioButton *scope = f.scope == RegisterFilter::Scope::CashOnly   ? m_cashOnlyButton
                          : f.scope == RegisterFilter::Scope::BankOnly ? m_bankOnlyButton
                                                                       : m_allButton;
    scope->setChecked(true);
    // The toggled handlers that normally do this are blocked above, so the box has to be enabled
    // here.
    m_bankBox->setEnabled(scope == m_bankOnlyButton);
}

// Sets month and year without a signal. The date boxes are not touched; they follow at the next
// takeFilter().
void RegisterFilterBar::startOnToday()
{
    const QSignalBlocker month(m_monthBox);
    const QSignalBlocker year(m_yearBox);
    const QDate today = QDate::currentDate();
    m_monthBox->setCurrentIndex(today.month());
    m_yearBox->setValue(today.year());
}

// For a filter that lacks a date. The start is tested first, so when both are missing the user is
// sent to the start box; a filter with two valid dates would still give the end box.
DateBox *RegisterFilterBar::missingDateBox(const RegisterFilter &f) const
{
    return f.periodStart.isValid() ? m_toBox : m_fromBox;
}

int RegisterFilterBar::month() const
{
    return m_monthBox->currentIndex();
}

int RegisterFilterBar::year() const
{
    return m_yearBox->value();
}

RegisterFilterBar::Texts RegisterFilterBar::texts() const
{
    return {m_monthBox->currentText(), m_yearBox->text(), m_fromBox->text(), m_toBox->text()};
}

void RegisterFilterBar::reloadLists()
{
    NameLists &names = *DM->Names;
    const QStringList banks = names.banks();
    const QStringList contacts = names.contacts();
    const QStringList categories = names.categories();
    if (banks != m_banks) {
        TFPNota::setItemsKeepingText(m_bankBox, banks);
        m_banks = banks;
    }
    if (contacts != m_contacts) {
        QStringList counterparts{QStringLiteral("Generica")};
        counterparts << contacts;
        TFPNota::setItemsKeepingText(m_counterpartBox, counterparts);
        m_contacts = contacts;
    }
    if (categories != m_categories) {
        TFPNota::setItemsKeepingText(m_categoryBox, categories);
        m_categories = categories;
    }
}

void RegisterFilterBar::onScopeChosen(bool bankOnly)
{
    // Goes out before the bank box is switched. A listener that calls filter() at once still gets
    // the new scope, because that is read from the buttons, which have already changed.
    emit changed();
    m_bankBox->setEnabled(bankOnly);
}

void RegisterFilterBar::onDateChanged(bool start)
{
    DateBox *box = start ? m_fromBox : m_toBox;
    if (!box->hasDate())
        return; // an emptied box waits for its new date
    const int month = m_monthBox->currentIndex();
    // Only a chosen month can be contradicted by a date. With MARZO 2010, a start of 5 March
    // differs from the first day, so the list goes to <PERIODO>; 1 March would leave it on MARZO.
    if (month >= 1 && month <= 12) {
        const auto [first, last] = RegisterFilter::monthPeriod(month, m_yearBox->value());
        if (box->date() != (start ? first : last)) {
            // A date of the user's own makes the period free; no refresh of its own.
            const QSignalBlocker blocker(m_monthBox);
            m_monthBox->setCurrentIndex(0);
        }
    }
    // Sent also when the month stays as it was. The argument is true when the end date moved.
    emit changed(!start);
}

bool RegisterFilterBar::eventFilter(QObject *watched, QEvent *event)
{
    // The year moves only with its arrows: typed digits are not taken.
    if (watched == m_yearBox && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int k = key->key();
        const bool stepKey = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp ||
                             k == Qt::Key_PageDown || k == Qt::Key_Tab || k == Qt::Key_Backtab ||
                             k == Qt::Key_Escape || k == Qt::Key_Return || k == Qt::Key_Enter;
        // Returning true swallows the key, letters as well as digits. Combinations with Ctrl or
        // Alt pass on, so shortcuts still work while the box has the focus.
        if (!stepKey && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return true;
    }
    return QFrame::eventFilter(watched, event);
}
