#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

// Edits a grid cell with a drop-down of names that also takes a typed text, as the
// entry editor's category and counterpart boxes do.
class NameListDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NameListDelegate)
public:
    NameListDelegate(QStringList names, QObject *parent = nullptr)
        : QStyledItemDelegate(parent), m_names(std::move(names))
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList m_names;
};
