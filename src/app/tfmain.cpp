#include "app/tfmain.h"

#include "app/session.h"
#include "contacts/contactaddresses.h"
#include "duedates/scheduletotal.h"
#include "duedatescore/duedatestore.h"
#include "formats/formats.h"
#include "forms/navigator.h"
#include "paymentscore/seriesstore.h"
#include "store/dberror.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/userdialogs.h"
#include "widgets/archivechanges.h"
#include "widgets/clickablearea.h"
#include "widgets/datagrid.h"
#include "widgets/gridfooter.h"
#include "widgets/guardedapplication.h"
#include "widgets/picturebutton.h"
#include "widgets/rowcolourdelegate.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int kMargin = 12;
constexpr int kRightX = 464; // where the reminder half begins
constexpr int kBottom = 347;

// The reminder columns as designed; the grid spreads them over its width.
const int kColumnWidths[] = {24, 37, 185, 55};

constexpr qreal kGridPointSize = 8;

const QString kPlaceholderBanner = QStringLiteral(":/pictures/sponsor_placeholder.png");

QString pictureOf(const char *name)
{
    return QStringLiteral(":/pictures/") + QLatin1String(name);
}

} // namespace

TFMain::TFMain(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_today([] { return QDate::currentDate(); }), m_image2(new QLabel(this)),
      m_lbButton1(new PictureButton(pictureOf("button_primanota.svg"),
                                    QStringLiteral("&Prima Nota"), this)),
      m_lbButton2(
          new PictureButton(pictureOf("button_rubrica.svg"), QStringLiteral("&Rubrica"), this)),
      m_lbButton6(new PictureButton(pictureOf("button_scadenzario.svg"),
                                    QStringLiteral("&Scadenzario"), this)),
      m_lbButton3(new PictureButton(pictureOf("button_gruppo.svg"), QString(), this)),
      m_lbButton4(new PictureButton(pictureOf("button_banche.svg"), QString(), this)),
      m_lbButton5(new PictureButton(pictureOf("button_informazioni.svg"), QString(), this)),
      m_sponsor(new ClickableArea(this)), m_title(new QLabel(this)), m_grid(nullptr),
      m_footer(nullptr)
{
    setObjectName(QStringLiteral("TFMain"));
    setWindowTitle(QStringLiteral("Taccuro"));
    setFixedSize(804, 359);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    m_image2->setObjectName(QStringLiteral("Image2"));
    m_image2->setPixmap(QPixmap(pictureOf("heading.svg")));
    m_lbButton1->setObjectName(QStringLiteral("LbButton1"));
    m_lbButton2->setObjectName(QStringLiteral("LbButton2"));
    m_lbButton6->setObjectName(QStringLiteral("LbButton6"));
    m_lbButton3->setObjectName(QStringLiteral("LbButton3"));
    m_lbButton4->setObjectName(QStringLiteral("LbButton4"));
    m_lbButton5->setObjectName(QStringLiteral("LbButton5"));
    m_lbButton3->setToolTip(QStringLiteral("Gruppo"));
    m_lbButton4->setToolTip(QStringLiteral("Banche"));
    m_lbButton5->setToolTip(QStringLiteral("Informazioni"));
    m_sponsor->setObjectName(QStringLiteral("ImgSponsor"));
    m_sponsor->setFramed(true);

    // The reminders follow the due dates other programs save on a server archive.
    followArchiveChanges(
        this, DM->Events, {QStringLiteral("TSCADENZE")}, [this] { applyReminderFilter(); },
        [] { return !DM->TScadenze->isEditing(); });
    m_title->setText(QStringLiteral("Scadenze fino a domani"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));

    buildReminderGrid();
    placeWidgets();

    setTabOrder(m_lbButton1, m_lbButton2);
    setTabOrder(m_lbButton2, m_lbButton6);
    setTabOrder(m_lbButton6, m_lbButton3);
    setTabOrder(m_lbButton3, m_lbButton4);
    setTabOrder(m_lbButton4, m_lbButton5);
    setTabOrder(m_lbButton5, m_grid);

    connect(m_lbButton1, &QAbstractButton::clicked, this, &TFMain::LbButton1Click);
    connect(m_lbButton2, &QAbstractButton::clicked, this, &TFMain::LbButton2Click);
    connect(m_lbButton3, &QAbstractButton::clicked, this, &TFMain::LbButton3Click);
    connect(m_lbButton4, &QAbstractButton::clicked, this, &TFMain::LbButton4Click);
    connect(m_lbButton5, &QAbstractButton::clicked, this, &TFMain::LbButton5Click);
    connect(m_lbButton6, &QAbstractButton::clicked, this, &TFMain::LbButton6Click);
    connect(m_sponsor, &ClickableArea::clicked, this, &TFMain::ImgSponsorClick);
    connect(m_grid, &DataGrid::rowActivated, this, &TFMain::DBGScadenzeActivated);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFMain::~TFMain() = default;

void TFMain::buildReminderGrid()
{
    const auto shortDate = [](const QVariant &v) {
        return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("dd/MM"));
    };
    const auto money = [](const QVariant &v) {
        return v.isNull() ? QString() : Formats::money(v.toDouble());
    };
    const auto column = [](const char *field, Qt::Alignment alignment, int width) {
        GridColumn c;
        c.field = QLatin1String(field);
        c.title = c.field;
        c.alignment = alignment | Qt::AlignVCenter;
        c.width = width;
        return c;
    };
    GridColumn completed = column("COMPLETATO", Qt::AlignHCenter, kColumnWidths[0]);
    completed.title = QStringLiteral("[X]");
    completed.checkBox = true;
    GridColumn date = column("DATA", Qt::AlignLeft, kColumnWidths[1]);
    date.format = shortDate;
    GridColumn amount = column("IMPORTO", Qt::AlignRight, kColumnWidths[3]);
    amount.format = money;
    const QVector<GridColumn> columns = {
        completed, date, column("DESCRIZIONE", Qt::AlignLeft, kColumnWidths[2]), amount};
    m_grid = new DataGrid(*DM->TScadenze, columns, this);
    m_grid->setObjectName(QStringLiteral("DBGScadenze"));
    // The list, its titles and its totals share one small font: four columns and the
    // count must fit a fixed half of a fixed-size window.
    QFont small = m_grid->font();
    small.setPointSizeF(kGridPointSize);
    m_grid->setFont(small);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setFocusPolicy(Qt::StrongFocus);
    // Where the focus is shows at a glance: a frame round the list (paintEvent), as
    // the buttons show their ring.
    m_grid->installEventFilter(this);

    QHeaderView *titles = m_grid->horizontalHeader();
    QFont titleFont = titles->font();
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    titles->setFont(titleFont);
    QPalette grey = titles->palette();
    grey.setColor(QPalette::ButtonText, QColor(0x70, 0x70, 0x70));
    titles->setPalette(grey);
    titles->setSectionsClickable(false);
    titles->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->viewport()->installEventFilter(this);

    ViewModel *model = m_grid->viewModel();
    model->setRowStyle([this](int row, int, int role) -> QVariant {
        if (role == Qt::ForegroundRole && isOverdue(row))
            return QBrush(Qt::red);
        return {};
    });
    model->setCheckHandler([this](int row, bool checked) { DBGScadenzeTicked(row, checked); });
    // With one reminder it is always the current row: its red must show there too.
    m_grid->setItemDelegate(new RowColourDelegate(m_grid));

    m_footer = new GridFooter(m_grid, this);
    m_footer->setFont(small);
    m_footer->setTextStyle(QStringLiteral("color: red; font-weight: bold;"));
    // The count may use the room under the check box and date columns: with a large
    // sum the description column alone is too narrow for it.
    m_footer->extendLeft(2, 0);
    connect(model, &QAbstractItemModel::modelReset, this, &TFMain::refreshFooter);
    connect(model, &QAbstractItemModel::dataChanged, this, &TFMain::refreshFooter);
    refreshFooter();
}

void TFMain::placeWidgets()
{
    m_image2->setGeometry(0, 0, width(), 60);
    const int bigWidth = 290;
    const int bigHeight = 42;
    m_lbButton1->setGeometry(kMargin, 70, bigWidth, bigHeight);
    m_lbButton2->setGeometry(kMargin, 118, bigWidth, bigHeight);
    m_lbButton6->setGeometry(kMargin, 166, bigWidth, bigHeight);
    const int small = 44;
    int x = kMargin + bigWidth + 14;
    for (PictureButton *b : {m_lbButton3, m_lbButton4, m_lbButton5}) {
        b->setGeometry(x, 117, small, small);
        x += small + 4;
    }
    m_sponsor->setGeometry(kMargin, kBottom - 125, 440, 125);

    const int rightWidth = width() - kMargin - kRightX;
    m_title->setGeometry(kRightX, 66, rightWidth, 22);
    const int gridTop = 90;
    const int footerHeight = m_footer->height();
    m_grid->setGeometry(kRightX, gridTop, rightWidth, kBottom - footerHeight - gridTop);
    m_footer->setGeometry(kRightX, kBottom - footerHeight, rightWidth, footerHeight);
}

void TFMain::setToday(std::function<QDate()> today)
{
    m_today = std::move(today);
}

PictureButton *TFMain::button(Screen screen) const
{
    switch (screen) {
    case Screen::Register:
        return m_lbButton1;
    case Screen::Contacts:
        return m_lbButton2;
    case Screen::Schedule:
        return m_lbButton6;
    case Screen::Categories:
        return m_lbButton3;
    case Screen::Banks:
        return m_lbButton4;
    case Screen::About:
        return m_lbButton5;
    default:
        break;
    }
    return nullptr;
}

void TFMain::open(Screen screen, const QVariant &argument)
{
    openScreen(screen, this, argument);
    // Back from any window the list is read again, whether or not the window system
    // reactivates this one: the clock may have passed midnight, and the schedule and
    // the due-date editor leave their own changes and selection on the same view.
    applyReminderFilter();
}

void TFMain::applyReminderFilter()
{
    TableView &dueDates = *DM->TScadenze;
    if (!dueDates.transaction().isActive())
        return; // no archive yet: the window is created before the session starts
    // A bound date, never a date written as text, which the engine would read in its
    // own order of day and month.
    dueDates.setSelection(QStringLiteral("COMPLETATO = 0 AND DATA <= ?"), {m_today().addDays(1)});
    try {
        // A repeated due date's next occurrence is a reminder as soon as it is due.
        SeriesStore::advanceToday(*DM);
        dueDates.reopen();
    } catch (const DbError &e) {
        GuardedApplication::reportError(e.message());
    }
}

void TFMain::LbButton1Click()
{
    open(Screen::Register);
}

void TFMain::LbButton2Click()
{
    open(Screen::Contacts);
}

void TFMain::LbButton3Click()
{
    open(Screen::Categories);
}

void TFMain::LbButton4Click()
{
    open(Screen::Banks);
}

void TFMain::LbButton5Click()
{
    open(Screen::About);
}

void TFMain::LbButton6Click()
{
    open(Screen::Schedule);
}

void TFMain::ImgSponsorClick()
{
    if (!m_sponsorAddress.isEmpty())
        DM->dialogs().openUrl(m_sponsorAddress);
}

void TFMain::DBGScadenzeActivated()
{
    const TableView &dueDates = *DM->TScadenze;
    if (m_grid->rows() == 0 || dueDates.currentRow() < 0)
        return;
    // The due date as the list read it: a change made meanwhile is then told at the save.
    open(Screen::DueDate,
         QVariant::fromValue(DueDateStore::fromColumns(dueDates.rowValues(dueDates.currentRow()))));
}

void TFMain::DBGScadenzeTicked(int row, bool checked)
{
    if (!checked)
        return; // every listed due date is open: there is nothing to clear
    TableView &dueDates = *DM->TScadenze;
    // The question is about the row whose box was ticked: it is the highlighted one
    // while the question is up, as a click anywhere else on a row makes it.
    try {
        dueDates.setCurrentRow(row);
    } catch (const DbError &e) {
        GuardedApplication::reportError(e.message());
        return;
    }
    m_asking = true;
    const bool yes = DM->Conferma(QStringLiteral("Segnare come completata la scadenza ?"));
    m_asking = false;
    if (!yes)
        return; // the box shows the stored value, still clear
    try {
        const DueDate read = DueDateStore::fromColumns(dueDates.rowValues(row));
        DueDate done = read;
        done.completed = true;
        DueDateStore(*DM).save(done, read);
        dueDates.placeRow(read.id); // as stored, until the list is read again below
    } catch (const DbError &e) {
        GuardedApplication::reportError(e.message());
        return;
    }
    applyReminderFilter();
}

bool TFMain::isOverdue(int row) const
{
    // A due date is a day without a time: any day up to today is already past.
    const TableView &dueDates = *DM->TScadenze;
    const QDate date = dueDates.value(row, QStringLiteral("DATA")).toDate();
    return date.isValid() && date <= m_today() &&
           dueDates.value(row, QStringLiteral("COMPLETATO")).toInt() != 1;
}

void TFMain::refreshFooter()
{
    const TableView &dueDates = *DM->TScadenze;
    const int count = m_grid->rows();
    ScheduleTotal sum;
    for (int row = 0; row < count; ++row)
        sum.add(dueDates.value(row, QStringLiteral("IMPORTO")));
    m_footer->setText(2, QStringLiteral("Numero di scadenze: %1").arg(count));
    m_footer->setText(3, Formats::money(sum.value()));
    fitColumns();
}

void TFMain::fitColumns()
{
    // The designed widths are kept in proportion to the grid's width, but the date
    // and the amounts never get less than their text needs in the font at hand.
    int total = 0;
    for (int w : kColumnWidths)
        total += w;
    const int available = m_grid->viewport()->width();
    const auto scaled = [&](int column) { return kColumnWidths[column] * available / total; };
    const QFontMetrics cells(m_grid->font());
    const QFontMetrics titles(m_grid->horizontalHeader()->font());
    QFont footerFont = m_footer->font();
    footerFont.setBold(true);
    const QFontMetrics footer(footerFont);
    constexpr int padding = 12;
    const auto needed = [&](int column, const QStringList &texts, const QFontMetrics &fm) {
        int width = titles.horizontalAdvance(
            m_grid->model()->headerData(column, Qt::Horizontal).toString());
        for (const QString &text : texts)
            width = qMax(width, fm.horizontalAdvance(text));
        return width + padding;
    };
    QStringList amounts;
    for (int row = 0; row < m_grid->rows(); ++row)
        amounts << m_grid->model()->index(row, 3).data().toString();
    const int check = qMax(scaled(0), needed(0, {}, cells));
    const int date = qMax(scaled(1), needed(1, {QStringLiteral("00/00")}, cells));
    const int amount =
        std::max({scaled(3), needed(3, amounts, cells), needed(3, {m_footer->text(3)}, footer)});
    m_grid->setColumnWidth(0, check);
    m_grid->setColumnWidth(1, date);
    // The last column stretches over what the others leave.
    m_grid->setColumnWidth(2, qMax(0, available - check - date - amount));
}

void TFMain::loadBanner()
{
    const TableView &client = *DM->TCliente;
    m_sponsorAddress.clear();
    if (!client.isOpen() || client.isEmpty()) {
        // An archive that never asked the sponsor service has no row to show yet.
        m_sponsor->setPicture(QPixmap(kPlaceholderBanner));
        m_sponsor->unsetCursor();
        return;
    }
    // Both come from the sponsor server: the same rules as the contacts' buttons, so
    // that no answer can have the desktop open a file, a share or a script, or a
    // mail program attach a file.
    m_sponsorAddress = ContactAddresses::web(client.value(0, QStringLiteral("WEB")).toString());
    if (m_sponsorAddress.isEmpty())
        m_sponsorAddress =
            ContactAddresses::mail(client.value(0, QStringLiteral("EMAIL")).toString());
    if (!m_sponsorAddress.isEmpty())
        m_sponsor->setCursor(Qt::PointingHandCursor);
    else
        m_sponsor->unsetCursor();

    const QByteArray bytes = client.value(0, QStringLiteral("IMG")).toByteArray();
    const QImage picture = QImage::fromData(bytes);
    m_sponsor->setPicture(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
    if (picture.isNull()) {
        const QString error =
            bytes.isEmpty()
                ? QStringLiteral("Impossibile mostrare il banner dello sponsor: l'immagine "
                                 "dell'archivio è vuota.")
                : QStringLiteral("Impossibile mostrare il banner dello sponsor: l'immagine "
                                 "dell'archivio non è in un formato riconosciuto.");
        // After the window is on screen, so the message does not hold up its showing.
        QTimer::singleShot(0, this, [error] { DM->showError(error); });
    }
}

void TFMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring from the task bar is no new showing.
    if (event->spontaneous())
        return;
    loadBanner();
    applyReminderFilter();
}

void TFMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Back from any window, or after midnight: tomorrow moves with the clock and
    // other windows may have changed the due dates or the view's selection.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_asking)
        applyReminderFilter();
}

void TFMain::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (Session *session = Session::current(); session && !session->ended())
        session->endProgram(0);
}

void TFMain::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_grid || !m_grid->hasFocus())
        return;
    QPainter p(this);
    p.setPen(QPen(QColor(0x2f, 0x6f, 0xb0), 2));
    const QRect around = m_grid->geometry().united(m_footer->geometry()).adjusted(-3, -3, 2, 2);
    p.drawRect(around);
}

bool TFMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update(m_grid->geometry().united(m_footer->geometry()).adjusted(-6, -6, 6, 6));
    if (m_footer && watched == m_grid->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
}
