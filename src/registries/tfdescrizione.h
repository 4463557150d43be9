#pragma once

#include "forms/texteditorwindow.h"

// The editor of one category: the text of the current `DM->TDescrizioni` row. The
// list window puts the row into insert or edit state and sets the caption.
class TFDescrizione final : public TextEditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFDescrizione)
public:
    explicit TFDescrizione(QWidget *parent = nullptr);

    QLineEdit *EDescrizione() const { return textBox(); }
};
