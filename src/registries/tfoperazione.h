#pragma once

#include "forms/texteditorwindow.h"

// The editor of one operation text: the current `DM->TOperazioni` row. The list
// window puts the row into insert or edit state and sets the caption.
class TFOperazione final : public TextEditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFOperazione)
public:
    explicit TFOperazione(QWidget *parent = nullptr);

    QLineEdit *EOperazione() const { return textBox(); }
};
