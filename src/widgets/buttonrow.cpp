/*
 * Keeps two button groups in a grid, side by side or one above the other. resizeEvent compares the
 * new width with both groups' size hints, and place() moves the right group when the answer
 * changes. The choice depends on the width alone, so the height change it causes cannot flip it
 * back.
 */
#include "widgets/buttonrow.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>

ButtonRow::ButtonRow(QWidget *parent)
    : QWidget(parent), m_grid(new QGridLayout(this)), m_left(new QHBoxLayout),
      m_right(new QHBoxLayout)
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_left->addStretch();
    m_right->insertStretch(0);
    place(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ButtonRow::addLeft(QAbstractButton *button)
{
    // The stretch stays last: with two buttons the count is 3, and the new one goes in at index 2.
    m_left->insertWidget(m_left->count() - 1, button);
}

void ButtonRow::addRight(QAbstractButton *button)
{
    m_right->addWidget(button);
}

bool ButtonRow::fitsOnOneLine(int width) const
{
    return width >= m_left->sizeHint().width() + m_right->sizeHint().width() + m_grid->spacing();
}

int ButtonRow::lineHeight() const
{
    return std::max(m_left->sizeHint().height(), m_right->sizeHint().height());
}

// The height of the lines the row stands on now; resizeEvent changes it.
QSize ButtonRow::sizeHint() const
{
    const int h = m_wrapped ? 2 * lineHeight() + m_grid->spacing() : lineHeight();
    return {m_left->sizeHint().width() + m_right->sizeHint().width() + m_grid->spacing(), h};
}

QSize ButtonRow::minimumSizeHint() const
{
    // Only the wider group's width is required; asking for both would keep a layout from shrinking
    // the row far enough to wrap.
    return {std::max(m_left->sizeHint().width(), m_right->sizeHint().width()), sizeHint().height()};
}

void ButtonRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wrap = !fitsOnOneLine(event->size().width());
    if (wrap != m_wrapped) {
        place(wrap);
        updateGeometry();
    }
}

void ButtonRow::place(bool wrapped)
{
    m_wrapped = wrapped;
    m_grid->removeItem(m_left);
    m_grid->removeItem(m_right);
    m_grid->addLayout(m_left, 0, 0);
    if (wrapped)
        m_grid->addLayout(m_right, 1, 0);
    else
        m_grid->addLayout(m_right, 0, 1);
    // On one line the right group's column takes the spare width; wrapped, that column is empty
    // and must take none.
    m_grid->setColumnStretch(1, wrapped ? 0 : 1);
}
