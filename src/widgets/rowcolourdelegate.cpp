#include "widgets/rowcolourdelegate.h"

#include <QBrush>

void RowColourDelegate::initStyleOption(QStyleOptionViewItem *option,
                                        const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (!foreground.canConvert<QBrush>())
        return;
    const QColor text = foreground.value<QBrush>().color();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        // A third of the highlight over the base: still plainly the current row, and
        // light enough for any strong text colour.
        const QColor highlight = option->palette.color(group, QPalette::Highlight);
        const QColor base = option->palette.color(group, QPalette::Base);
        const QColor light((highlight.red() + 2 * base.red()) / 3,
                           (highlight.green() + 2 * base.green()) / 3,
                           (highlight.blue() + 2 * base.blue()) / 3);
        option->palette.setColor(group, QPalette::Highlight, light);
        option->palette.setColor(group, QPalette::HighlightedText, text);
    }
}
