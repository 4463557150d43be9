#include "widgets/clickablearea.h"

#include <QMouseEvent>
#include <QPainter>

ClickableArea::ClickableArea(QWidget *parent) : QWidget(parent) {}

void ClickableArea::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void ClickableArea::setFramed(bool framed)
{
    m_framed = framed;
    update();
}

void ClickableArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect inside = m_framed ? rect().adjusted(1, 1, -1, -1) : rect();
    if (!m_picture.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(inside, m_picture);
    }
    if (m_framed) {
        p.setPen(QColor(0x9d, 0xb3, 0xcc));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ClickableArea::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickableArea::mouseReleaseEvent(QMouseEvent *event)
{
    // Like a button: the click counts only when the press and the release are both
    // on the area, so dragging off it cancels.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}
