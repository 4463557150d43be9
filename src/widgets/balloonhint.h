#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPainterPath;

// A speech-bubble hint with an information icon, a bold title and a wrapped text,
// whose tail points at a widget. It floats over its parent window without taking
// the focus, and a click on it closes it.
class BalloonHint final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BalloonHint)
public:
    // The parent should be the window of the widgets it will point at, so the hint
    // belongs to that window (and to its modal session).
    explicit BalloonHint(QWidget *parent = nullptr);

    void setPreferredWidth(int width) { m_preferredWidth = width; }
    int preferredWidth() const { return m_preferredWidth; }
    // How long the hint takes to fade in; 0 shows it at once.
    void setFadeInMs(int ms) { m_fadeInMs = ms; }

    // Widgets the hint must leave uncovered (the buttons the user will press next):
    // it goes below its target, or above when below would cover one of them or leave
    // the screen.
    void setUncovered(const QList<QWidget *> &widgets);

    void showAt(QWidget *target, const QString &title, const QString &text);
    bool isShown() const { return isVisible(); }
    QString title() const;
    QString text() const;
    QWidget *target() const { return m_target; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPainterPath bubblePath() const;
    // Lays the hint out with its tail above (pointing up) or below, for the width.
    void setTailOnTop(bool onTop);
    bool coversAny(const QRect &global) const;

    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_text;
    QPointer<QWidget> m_target;
    QList<QPointer<QWidget>> m_uncovered;
    bool m_tailOnTop = true;
    int m_preferredWidth = 200;
    int m_fadeInMs = 0;
};
