#pragma once

#include <QWidget>

class QLabel;

// The borderless picture shown while the session starts and the update server is
// asked, with the installed version at its bottom right.
class TFSplashScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFSplashScreen)
public:
    explicit TFSplashScreen(const QString &version, QWidget *parent = nullptr);
    ~TFSplashScreen() override;

    // For the data module's start-up: a new, not yet shown splash screen.
    static QWidget *create(const QString &version);

    QLabel *waitLabel() const { return m_wait; }
    QLabel *versionLabel() const { return m_version; }

private:
    QLabel *m_picture;
    QLabel *m_wait;
    QLabel *m_version;
};
