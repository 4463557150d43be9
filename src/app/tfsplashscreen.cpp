/*
 * Builds a frameless splash window, centered on the primary screen, with a waiting text and the
 * version drawn over a picture.
 */
#include "app/tfsplashscreen.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

TFSplashScreen::TFSplashScreen(const QString &version, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_picture(new QLabel(this)),
      m_wait(new QLabel(this)), m_version(new QLabel(this))
{
    setObjectName(QStringLiteral("TFSplashScreen"));
    setFixedSize(500, 300);
    // Needs the fixed size set just before, since rect() supplies the picture's area.
    m_picture->setGeometry(rect());
    m_picture->setPixmap(QPixmap(QStringLiteral(":/pictures/splash.svg")));

    m_wait->setText(QStringLiteral("Attendere prego, verifica aggiornamenti in corso...."));
    m_version->setText(QStringLiteral("ver. ") + version);
    m_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_wait->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel *label : {m_wait, m_version})
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // The two labels meet at x 352 (12 + 340), and the version ends at 488, leaving the same 12
    // pixel margin.
    m_wait->setGeometry(12, 270, 340, 22);
    m_version->setGeometry(352, 270, 136, 22);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFSplashScreen::~TFSplashScreen() = default;

// The window has no parent, so the caller must show and delete it.
QWidget *TFSplashScreen::create(const QString &version)
{
    return new TFSplashScreen(version);
}
