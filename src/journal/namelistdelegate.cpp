/*
 * Edits a grid cell through an editable combo box: the box is created with the names, filled from
 * the cell's edit text, and its current text is written back to the model. The names are only
 * suggestions, so a text outside the list is accepted.
 */
#include "journal/namelistdelegate.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

QWidget *NameListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("nameListEditor"));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(m_names);
    box->lineEdit()->setMaxLength(255);
    // Enter takes the name at once, also when it has just completed a typed one (the
    // completion would otherwise keep the key for itself).
    box->lineEdit()->installEventFilter(const_cast<NameListDelegate *>(this));
    return box;
}

void NameListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    const int at = box->findText(text);
    // A text that is not in the list gives -1 and selects nothing; setting the edit text
    // afterwards still shows it, so opening the editor does not lose it.
    box->setCurrentIndex(at);
    box->setEditText(text);
}

void NameListDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
}

bool NameListDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *box = qobject_cast<QComboBox *>(watched->parent());
        if (box && qobject_cast<QLineEdit *>(watched) &&
            (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // The commit must come first, since it reads the text from the box that the next
            // signal closes.
            emit commitData(box);
            emit closeEditor(box, QAbstractItemDelegate::NoHint);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
