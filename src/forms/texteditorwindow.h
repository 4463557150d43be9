#pragma once

#include "forms/editorwindow.h"

#include <functional>
#include <optional>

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

    // A table with a writer of its own: the view shows and edits the row (a new one
    // with its ID already), and `write` stores the text (`asRead`: nothing for a new
    // row, else the text as read); `load` reads the row's text again. Without them the
    // view's row is posted.
    using Write =
        std::function<void(int id, const QString &text, const std::optional<QString> &asRead)>;
    using Load = std::function<std::optional<QString>(int id)>;
    void setWriter(Write write, Load load);
    // The row's ID once its writer stored it (the list makes it current).
    QVariant savedId() const override { return m_saved ? QVariant(m_id) : QVariant(); }

protected:
    bool validate() override;
    void writeRow() override;

private:
    Config m_cfg;
    Write m_write;
    Load m_load;
    int m_id = 0;                    // the row edited
    std::optional<QString> m_asRead; // its text as read; nothing for a new row
    bool m_saved = false;
    QLabel *m_label;
    QLineEdit *m_box;
};
