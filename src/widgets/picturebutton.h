#pragma once

#include <QAbstractButton>

// The program's menu buttons: a rounded, lightly shaded face with a picture and an
// optional caption beside it. A caption with "&" gives the button its Alt shortcut
// and shows the underlined letter; a button without a caption shows its picture
// centred and says what it does in its tooltip.
class PictureButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureButton)
public:
    // `picture` is a resource path such as ":/pictures/banche.svg".
    explicit PictureButton(const QString &picture, const QString &text = QString(),
                           QWidget *parent = nullptr);

    QString picturePath() const { return m_picturePath; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Enter presses a focused button, as the space bar does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_picturePath;
};
