#pragma once

#include "widgets/columnstrip.h"

class QTableView;

// The footer strip under a grid: one cell per grid column, kept under its column.
class GridFooter final : public ColumnStrip
{
    Q_OBJECT
public:
    explicit GridFooter(QTableView *grid, QWidget *parent = nullptr);

    void setText(int column, const QString &text);
    // Lets the text of `column` run left over the columns from `first` on, whose own
    // cells go: a long text under a narrow column needs not be cut.
    void extendLeft(int column, int first);
    QString text(int column) const;
    void setTextStyle(const QString &styleSheet);
};
