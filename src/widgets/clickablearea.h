#pragma once

#include <QPixmap>
#include <QWidget>

// A rectangle of a window that reacts to a left click: transparent over a picture
// (the links of the about box), or showing a picture of its own stretched over it,
// optionally framed (the sponsor banner). The owner decides the cursor.
class ClickableArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClickableArea)
public:
    explicit ClickableArea(QWidget *parent = nullptr);

    // A null picture leaves the area transparent (inside its frame, if any).
    void setPicture(const QPixmap &picture);
    QPixmap picture() const { return m_picture; }
    void setFramed(bool framed);
    bool isFramed() const { return m_framed; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
    bool m_framed = false;
    bool m_pressed = false;
};
