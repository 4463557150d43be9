#include "widgets/columnstrip.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

void StripCell::setFullText(const QString &text)
{
    m_full = text;
    setText(text);
    setToolTip(QString());
    fitText();
}

int StripCell::neededWidth()
{
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    int text = 0;
    if (wordWrap()) {
        for (const QString &word : m_full.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            text = std::max(text, fm.horizontalAdvance(word));
    } else {
        text = fm.horizontalAdvance(m_full);
    }
    // Border, padding and margins: what the cell's width has beyond its contents.
    const int frame = width() - contentsRect().width();
    return text + frame + 1;
}

void StripCell::fitText()
{
    if (wordWrap())
        return; // a wrapped text takes more lines; its columns keep its longest word
    const int room = contentsRect().width();
    const QFontMetrics fm = fontMetrics();
    if (room <= 0 || fm.horizontalAdvance(m_full) <= room) {
        if (text() != m_full) {
            setText(m_full);
            setToolTip(QString());
        }
        return;
    }
    setText(fm.elidedText(m_full, Qt::ElideRight, room));
    setToolTip(m_full);
}

ColumnStrip::ColumnStrip(QTableView *grid, int lines, QWidget *parent, int lineHeight)
    : QWidget(parent), m_grid(grid), m_viewport(grid->viewport()), m_lines(std::max(1, lines))
{
    const int line = lineHeight > 0 ? lineHeight : fontMetrics().height() + 8;
    setFixedHeight(line * m_lines);
    QHeaderView *h = grid->horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, &ColumnStrip::relayout);
    connect(h, &QHeaderView::geometriesChanged, this, &ColumnStrip::relayout);
    // The grid may move in its window without any column changing, and a stretched
    // column takes its new width from the viewport without a signal of the header's.
    grid->installEventFilter(this);
    m_viewport->installEventFilter(this);
}

StripCell *ColumnStrip::addCell(int first, int last, int line, int lines, Qt::Alignment alignment,
                                const QString &styleSheet)
{
    auto *l = new StripCell(this);
    l->setAlignment(alignment | Qt::AlignVCenter);
    if (!styleSheet.isEmpty())
        l->setStyleSheet(styleSheet);
    // A margin of the label's own, not a style sheet padding: the label's contents
    // rectangle, which every fit is measured against, leaves out only the former.
    l->setContentsMargins(4, 0, 4, 0);
    m_cells.append({l, first, last, line, lines});
    relayout();
    return l;
}

void ColumnStrip::setSpan(int index, int first, int last)
{
    if (index < 0 || index >= m_cells.size())
        return;
    m_cells[index].first = first;
    m_cells[index].last = last;
    relayout();
}

void ColumnStrip::relayout()
{
    QHeaderView *h = m_grid->horizontalHeader();
    QWidget *viewport = m_grid->viewport();
    QWidget *top = window();
    const int origin = mapTo(top, QPoint(0, 0)).x();
    const int lineHeight = height() / m_lines;
    for (const Cell &c : std::as_const(m_cells)) {
        const int left =
            viewport->mapTo(top, QPoint(h->sectionViewportPosition(c.first), 0)).x() - origin;
        const int right =
            viewport
                ->mapTo(top, QPoint(h->sectionViewportPosition(c.last) + h->sectionSize(c.last), 0))
                .x() -
            origin;
        c.label->setGeometry(left, c.line * lineHeight, std::max(0, right - left),
                             lineHeight * c.lines);
        c.label->fitText();
    }
}

void ColumnStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ColumnStrip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
}

bool ColumnStrip::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_grid || watched == m_viewport) &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        relayout();
        // The header fits its stretched column after this event: once more then.
        if (!m_relayoutQueued) {
            m_relayoutQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_relayoutQueued = false;
                    relayout();
                },
                Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}
