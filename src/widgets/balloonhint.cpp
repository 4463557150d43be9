/*
 * Builds a tool-tip window shaped like a speech bubble and places it near a widget. showAt fills
 * the labels, tries places in turn, then moves and shows the hint. Each try goes through
 * setTailOnTop, which fixes margins, size and mask for that side, so the hint keeps the layout of
 * the last one. bubblePath gives the same outline to mask and painting. setUncovered has to come
 * before showAt, which reads the list while placing.
 */
#include "widgets/balloonhint.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegion>
#include <QScreen>
#include <QStyle>

namespace {

constexpr int kTail = 12;       // height of the tail above the bubble
constexpr int kTailOffset = 18; // where the tail's tip sits from the bubble's left edge
constexpr int kRadius = 8;
constexpr int kMargin = 8;

} // namespace

BalloonHint::BalloonHint(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_icon(new QLabel(this)), m_title(new QLabel(this)), m_text(new QLabel(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QPalette colours = palette();
    // Labels draw in WindowText, so that role takes the tool tip's text colour to suit the
    // ToolTipBase fill in paintEvent.
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    setPalette(colours);

    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    m_icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_text->setWordWrap(true);
    // Presses on the labels fall through to the hint, so mousePressEvent closes it there too.
    for (QLabel *label : {m_icon, m_title, m_text})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(kMargin + 2, kTail + kMargin, kMargin + 2, kMargin);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(4);
    layout->addWidget(m_icon, 0, 0);
    layout->addWidget(m_title, 0, 1);
    layout->addWidget(m_text, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);
}

QString BalloonHint::title() const
{
    return m_title->text();
}

QString BalloonHint::text() const
{
    return m_text->text();
}

void BalloonHint::setUncovered(const QList<QWidget *> &widgets)
{
    m_uncovered.clear();
    // A QPointer turns null when its widget is deleted, and the loops over this list skip such
    // entries.
    for (QWidget *w : widgets)
        m_uncovered << QPointer<QWidget>(w);
}

bool BalloonHint::coversAny(const QRect &global) const
{
    for (const QPointer<QWidget> &w : m_uncovered) {
        if (w && w->isVisible() && QRect(w->mapToGlobal(QPoint()), w->size()).intersects(global))
            return true;
    }
    return false;
}

void BalloonHint::setTailOnTop(bool onTop)
{
    m_tailOnTop = onTop;
    layout()->setContentsMargins(kMargin + 2, kMargin + (onTop ? kTail : 0), kMargin + 2,
                                 kMargin + (onTop ? 0 : kTail));
    // The width goes first, since the wrapped text's height depends on it; the mask goes last,
    // since bubblePath reads the final size.
    setFixedWidth(m_preferredWidth);
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                     : layout()->totalSizeHint().height();
    setFixedHeight(height);
    // A mask, not a translucent background: it needs no compositing window manager.
    setMask(QRegion(bubblePath().toFillPolygon().toPolygon(), Qt::WindingFill));
}

void BalloonHint::showAt(QWidget *target, const QString &title, const QString &text)
{
    m_target = target;
    m_title->setText(title);
    m_text->setText(text);

    // The tail points at the target a little in from its left edge: at its lower part
    // from below, at its upper part from above.
    const QScreen *screen = target ? target->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // Below the target, above it, or (with no room above) below everything to leave
    // uncovered, the tail still rising towards the target.
    int lowest = 0;
    for (const QPointer<QWidget> &w : m_uncovered) {
        if (w && w->isVisible())
            lowest = qMax(lowest, w->mapToGlobal(QPoint(0, w->height())).y());
    }
    // Each call also lays the hint out again for that side. For a target 80 wide and 30 high at
    // (100, 500), the tip is at x 124 and the left edge at 124 - 18 = 106. Below, the top is at
    // 526, 4 pixels inside the target; above, the bottom edge is at 504.
    const auto placed = [&](bool below, int floor = 0) {
        setTailOnTop(below);
        const int x = qMin(24, target ? target->width() / 2 : 0);
        const QPoint tip =
            target ? target->mapToGlobal(QPoint(x, below ? target->height() - 4 : 4)) : QPoint();
        QPoint topLeft(tip.x() - kTailOffset, below ? qMax(tip.y(), floor) : tip.y() - height());
        if (screen) {
            // The inner qMax keeps the upper limit from falling under the lower one when the hint
            // is larger than the available area.
            topLeft.setX(
                qBound(area.left(), topLeft.x(), qMax(area.left(), area.right() - width())));
            topLeft.setY(
                qBound(area.top(), topLeft.y(), qMax(area.top(), area.bottom() - height())));
        }
        return QRect(topLeft, size());
    };
    QRect where = placed(true);
    if (coversAny(where)) {
        where = placed(false);
        // For a lowest widget at y 500 and 30 high, `lowest` is 530 and the top is asked for at
        // 531, before the screen limits apply.
        if (coversAny(where))
            where = placed(true, lowest + 1);
    }
    move(where.topLeft());

    if (m_fadeInMs > 0) {
        // Transparent before show(), or the hint would flash at full strength before fading in.
        setWindowOpacity(0.0);
        auto *fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(m_fadeInMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    show();
    raise();
}

QPainterPath BalloonHint::bubblePath() const
{
    // The half pixels centre the one-pixel outline on whole pixels. With the tail on top, the body
    // starts at y 12.5 and the tail's base lies at 13.5; that one pixel of overlap lets united()
    // merge them into one outline.
    const QRectF body = m_tailOnTop ? QRectF(rect()).adjusted(0.5, kTail + 0.5, -0.5, -0.5)
                                    : QRectF(rect()).adjusted(0.5, 0.5, -0.5, -kTail - 0.5);
    QPainterPath bubble;
    bubble.addRoundedRect(body, kRadius, kRadius);
    QPainterPath tail;
    if (m_tailOnTop) {
        tail.moveTo(kTailOffset, 0.5);
        tail.lineTo(kTailOffset - 2, body.top() + 1);
        tail.lineTo(kTailOffset + 14, body.top() + 1);
    } else {
        tail.moveTo(kTailOffset, height() - 0.5);
        tail.lineTo(kTailOffset - 2, body.bottom() - 1);
        tail.lineTo(kTailOffset + 14, body.bottom() - 1);
    }
    tail.closeSubpath();
    return bubble.united(tail);
}

void BalloonHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.setBrush(palette().color(QPalette::ToolTipBase));
    painter.drawPath(bubblePath());
}

void BalloonHint::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    close();
}
