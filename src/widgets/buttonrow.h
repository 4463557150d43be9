#pragma once

#include <QWidget>

class QAbstractButton;
class QGridLayout;
class QHBoxLayout;

// A window's row of buttons in two groups, one at the left and one at the right
// edge. When the window is too narrow for both groups with every caption whole, the
// right group moves to a second line instead of squeezing the captions.
class ButtonRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ButtonRow)
public:
    explicit ButtonRow(QWidget *parent = nullptr);

    void addLeft(QAbstractButton *button);
    void addRight(QAbstractButton *button);
    // True while the right group stands on a line of its own.
    bool wrapped() const { return m_wrapped; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool fitsOnOneLine(int width) const;
    int lineHeight() const;
    void place(bool wrapped);

    QGridLayout *m_grid;
    QHBoxLayout *m_left;
    QHBoxLayout *m_right;
    bool m_wrapped = false;
};
