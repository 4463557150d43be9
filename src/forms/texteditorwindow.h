#pragma once

#include "forms/editorwindow.h"

class QLabel;
class QLineEdit;

// An editor window whose whole content is one named text: a caption line ("Banca :")
// over a text box bound to one field. The text must not be empty; blanks count as
// text.
class TextEditorWindow : public EditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextEditorWindow)
public:
    struct Config
    {
        QString label;        // the caption line over the box
        QString field;        // the bound field of the view's current row
        int maxLength = 255;  // the width of the column
        QString emptyMessage; // shown when the box is empty on save
        QString boxName;      // object name of the box, as the window calls it
    };

    TextEditorWindow(TableView &view, Config config, QWidget *parent = nullptr);

    QLineEdit *textBox() const { return m_box; }
    QLabel *label() const { return m_label; }

protected:
    bool validate() override;

private:
    Config m_cfg;
    QLabel *m_label;
    QLineEdit *m_box;
};
