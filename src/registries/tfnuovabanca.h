#pragma once

#include "forms/texteditorwindow.h"

// The editor of one bank name: the current `DM->TBanche` row. The list window puts
// the row into insert or edit state and sets the caption.
class TFNuovaBanca final : public TextEditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFNuovaBanca)
public:
    explicit TFNuovaBanca(QWidget *parent = nullptr);

    QLineEdit *EBanca() const { return textBox(); }
};
