#pragma once

#include <QStyledItemDelegate>

// Draws a selected row in the colour its text has when not selected (the model's
// ForegroundRole), on a lighter highlight where that colour would be hard to read on
// the usual one: a red row stays red on the current row. Rows without a colour of
// their own are drawn as the style draws them.
class RowColourDelegate final : public QStyledItemDelegate
{
    Q_DISABLE_COPY_MOVE(RowColourDelegate)
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
