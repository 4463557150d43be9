/*
 * Builds a small fixed-size dialog by hand and turns its clicks into actions. The constructor sets
 * texts and fonts first and measures afterwards, because each label is placed from the size of the
 * one before it. The two buttons end the dialog through their slots, while the link is a plain
 * label whose mouse events reach openWebSite() through the dialog's event filter. The constructor
 * and the slots read DM, so it must exist before a dialog is created.
 */
#include "app/tfupdate.h"

#include "net/httpclient.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "store/userdialogs.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace {

} // namespace

TFUpdate::TFUpdate(const QString &downloadUrl, std::function<void()> endProgram, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_downloadUrl(downloadUrl), m_endProgram(std::move(endProgram)), m_question(new QLabel(this)),
      m_more(new QLabel(this)), m_link(new QLabel(this)),
      m_BNonAggiornare(new QPushButton(QStringLiteral("&Non Aggiornare"), this)),
      m_BScarica(new QPushButton(QStringLiteral("&Scarica"), this))
{
    setObjectName(QStringLiteral("TFUpdate"));
    setWindowTitle(QStringLiteral("Aggiornamento"));
    setFixedSize(288, 126);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    // The small type of a desktop dialog, so the question and the link fit its size.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);

    m_question->setText(QStringLiteral(
        "E' stata rilasciata una nuova versione del programma. Desideri aggiornare la "
        "versione attualmente installata sul tuo computer?"));
    QFont bold = small;
    bold.setBold(true);
    bold.setUnderline(true);
    m_question->setFont(bold);
    m_question->setWordWrap(true);
    m_question->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // 288 less a margin of 8 on both sides. It also decides where the link goes: a text of 150 and
    // a link of 110 make 260 and share a line, while a link of 140 makes 290 and drops below.
    const int width = 272;
    // heightForWidth() counts the wrapped lines, so the bold font and word wrap must already be
    // set.
    m_question->setGeometry(8, 6, width, m_question->heightForWidth(width));

    m_more->setText(QStringLiteral("Per maggiori informazioni vai su : "));
    m_more->adjustSize();
    // bottom() is the label's last row, so adding 5 leaves four blank rows between the two.
    m_more->move(8, m_question->geometry().bottom() + 5);
    m_link->setObjectName(QStringLiteral("link"));
    m_link->setText(DM->settings().makerWebSite());
    m_link->setCursor(Qt::PointingHandCursor);
    QFont underlined = small;
    underlined.setUnderline(true);
    m_link->setFont(underlined);
    setLinkHovered(false);
    // Measured with some room: a change of style under the mouse must not clip it.
    const int linkWidth = m_link->fontMetrics().horizontalAdvance(m_link->text()) + 8;
    const int linkHeight = m_link->sizeHint().height();
    // The address follows the text on its line when it fits, else goes under it.
    if (m_more->width() + linkWidth <= width)
        m_link->setGeometry(m_more->x() + m_more->width(), m_more->y(), linkWidth, linkHeight);
    else
        m_link->setGeometry(8, m_more->geometry().bottom() + 1, qMin(linkWidth, width), linkHeight);
    // QLabel has no clicked signal, so the dialog watches the label's events itself.
    m_link->installEventFilter(this);

    m_BNonAggiornare->setObjectName(QStringLiteral("BNonAggiornare"));
    m_BScarica->setObjectName(QStringLiteral("BScarica"));
    m_BNonAggiornare->setGeometry(8, 97, 120, 24);
    m_BScarica->setGeometry(160, 97, 120, 24);
    // Push buttons in a QDialog are auto-default; without these two calls Enter could press one of
    // them.
    m_BNonAggiornare->setAutoDefault(false);
    m_BScarica->setAutoDefault(false);
    connect(m_BNonAggiornare, &QPushButton::clicked, this, &TFUpdate::BNonAggiornareClick);
    connect(m_BScarica, &QPushButton::clicked, this, &TFUpdate::BScaricaClick);

    // Subtracting the dialog's own centre turns the screen's centre into a top-left corner: on a
    // free area of 1920 x 1080 at the origin, (959, 539) less (143, 62) gives (816, 477).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFUpdate::~TFUpdate() = default;

void TFUpdate::BNonAggiornareClick()
{
    reject();
}

void TFUpdate::BScaricaClick()
{
    // The address comes from the network: only a web address goes to the desktop,
    // which would otherwise run whatever handler a file or other scheme has.
    if (!HttpClient::isWebAddress(m_downloadUrl)) {
        DM->Notifica(QStringLiteral("L'indirizzo per scaricare l'aggiornamento non è valido."));
        reject();
        return;
    }
    // StrictMode makes a malformed address an invalid QUrl instead of letting Qt correct it.
    DM->dialogs().openUrl(QUrl(m_downloadUrl, QUrl::StrictMode));
    accept();
    // Last, once the dialog has its result. The callback may be empty, and calling an empty
    // std::function throws. A refused address returns earlier, so the program then keeps running.
    if (m_endProgram)
        m_endProgram();
}

void TFUpdate::openWebSite()
{
    DM->dialogs().openUrl(QUrl(DM->settings().makerWebSite()));
}

void TFUpdate::setLinkHovered(bool hovered)
{
    // Starts from the label's current palette so that only the text colour changes.
    QPalette colours = m_link->palette();
    colours.setColor(QPalette::WindowText, hovered ? Qt::red : Qt::blue);
    m_link->setPalette(colours);
}

bool TFUpdate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_link) {
        switch (event->type()) {
        case QEvent::Enter:
            setLinkHovered(true);
            break;
        case QEvent::Leave:
            setLinkHovered(false);
            break;
        case QEvent::MouseButtonRelease:
            // The label keeps the mouse while a button is held, so the release arrives even when
            // the pointer has left it; testing the position lets the user drag away to cancel.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
                m_link->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
                openWebSite();
            break;
        default:
            break;
        }
    }
    // The link's events are passed on too, so the label still handles them as usual.
    return QDialog::eventFilter(watched, event);
}
