/*
 * Lays the about box out at fixed pixel positions over one picture: labels carry the texts, and
 * click areas above them open the maker's site or a new e-mail. Everything comes from the global
 * DM, which must exist before the box is made. The two lines about the archive are worked out
 * once, in the constructor, and do not change while the box is open; the addresses are read from
 * the settings again at each click.
 */
#include "app/tfabout.h"

#include "backups/backupcopies.h"
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/dberror.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "store/userdialogs.h"
#include "widgets/clickablearea.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QUrl>

namespace {

// Only the look of a link: the labels open nothing themselves, the click areas laid over them do.
const char *const kAddressStyle = "color: #0645ad; text-decoration: underline;";

// Empty when no archive is connected or the engine refuses the query, so the box still opens, with
// that line blank.
QString encryptionText()
{
    if (!DM->Database->isConnected())
        return {};
    try {
        const ArchiveEncryption::State state = ArchiveEncryption(*DM->Database).state();
        // While the engine is working, `encrypted` tells the direction: true with 40 percent reads
        // "cifratura in corso (40%)", false reads "decifratura in corso (40%)".
        if (state.working)
            return state.encrypted ? QStringLiteral("Archivio aperto: cifratura in corso (%1%)")
                                         .arg(state.percent)
                                   : QStringLiteral("Archivio aperto: decifratura in corso (%1%)")
                                         .arg(state.percent);
        return state.encrypted ? QStringLiteral("Archivio aperto: cifrato con la sua password")
                               : QStringLiteral("Archivio aperto: non cifrato");
    } catch (const DbError &) {
        return {};
    }
}

QString backupText()
{
    if (!DM->Database->isConnected())
        return {};
    // Asked before the backup folder is looked at: for an archive on a server the line names gbak
    // and no local copies are listed.
    if (DM->Database->isOnServer())
        return QStringLiteral("Copie di sicurezza: sul server, con gbak");
    const QList<BackupCopy> copies =
        BackupCopies::of(DM->settings().backupFolder(DM->programFolder()), DM->Database->path());
    if (copies.isEmpty())
        return QStringLiteral("Ultima copia di sicurezza: nessuna");
    // Relies on the list being ordered from oldest to newest.
    const BackupCopy &last = copies.last();
    QString text = QStringLiteral("Ultima copia di sicurezza: %1")
                       .arg(last.when.toString(QStringLiteral("dd/MM/yyyy hh.mm")));
    // A state is added only when it is not Checked, so a date standing alone means a checked copy,
    // as in "05/03/2024 14.30".
    if (last.state != BackupCopy::State::Checked)
        text += QStringLiteral(" (%1)").arg(BackupCopies::stateText(last.state));
    return text;
}

} // namespace

TFAbout::TFAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_picture(new QLabel(this)), m_web(new QLabel(this)), m_mail(new QLabel(this)),
      m_encryption(new QLabel(this)), m_backup(new QLabel(this)),
      m_productArea(new ClickableArea(this)), m_webArea(new ClickableArea(this)),
      m_mailArea(new ClickableArea(this))
{
    setObjectName(QStringLiteral("TFAbout"));
    setWindowTitle(QStringLiteral("Informazioni"));
    // The positions below are pixels of a 500 by 300 picture, so the size must not change.
    setFixedSize(500, 300);
    m_picture->setGeometry(rect());
    m_picture->setPixmap(QPixmap(QStringLiteral(":/pictures/about.svg")));

    // The addresses are settings, so they are written over the picture, not in it.
    m_web->setText(DM->settings().makerWebSite());
    m_mail->setText(DM->settings().makerEmail());
    for (QLabel *address : {m_web, m_mail})
        address->setStyleSheet(QLatin1String(kAddressStyle));
    m_web->setGeometry(100, 199, 376, 18);
    m_mail->setGeometry(100, 225, 376, 18);
    m_encryption->setGeometry(100, 251, 376, 18);
    m_encryption->setText(encryptionText());
    // Right-aligned on the picture's bottom line, clear of its copyright notice.
    m_backup->setGeometry(186, 271, 290, 18);
    // 186 + 290 ends at 476, the same right edge as the lines above (100 + 376).
    m_backup->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_backup->setText(backupText());

    // Each address reacts over its text only, the product name over its logo and name.
    const auto overText = [](const QLabel *address) {
        // Needs the label's text, style and geometry set beforehand. The area reaches 4 pixels
        // past the text on each side and never beyond the label's width plus 8: for a text 120
        // pixels wide in m_web it is 128 by 22 at (96, 197).
        const int width = address->fontMetrics().horizontalAdvance(address->text()) + 8;
        return QRect(address->x() - 4, address->y() - 2, qMin(width, address->width() + 8),
                     address->height() + 4);
    };
    m_productArea->setGeometry(16, 10, 300, 78);
    m_webArea->setGeometry(overText(m_web));
    m_mailArea->setGeometry(overText(m_mail));
    for (ClickableArea *area : {m_productArea, m_webArea, m_mailArea}) {
        area->setCursor(Qt::PointingHandCursor);
        // The areas share their pixels with the labels and the picture, and must be on top to get
        // the mouse first.
        area->raise();
    }
    m_productArea->setToolTip(DM->settings().makerWebSite());
    connect(m_productArea, &ClickableArea::clicked, this, &TFAbout::openWebSite);
    connect(m_webArea, &ClickableArea::clicked, this, &TFAbout::openWebSite);
    connect(m_mailArea, &ClickableArea::clicked, this, &TFAbout::openMail);

    // Centred in the part of the screen that panels leave free; with no screen the window system
    // chooses the place.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFAbout::~TFAbout() = default;

void TFAbout::openWebSite()
{
    // fromUserInput also accepts a setting written without a scheme, such as a bare host name, and
    // makes a web address of it.
    DM->dialogs().openUrl(QUrl::fromUserInput(DM->settings().makerWebSite()));
}

void TFAbout::openMail()
{
    DM->dialogs().openUrl(QUrl(QStringLiteral("mailto:") + DM->settings().makerEmail()));
}
