#include "support/windowdriver.h"

#include "app/qtdialogs.h"
#include "app/qttranslation.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The icon, caption and text of the message box that `step` shows; the box is then
// closed by its escape button (or its only button).
struct Shown
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
};

Shown shownBy(const QString &title, const std::function<void()> &step)
{
    Shown shown;
    throughWindow(title, step, [&shown](QWidget &window) {
        auto *box = qobject_cast<QMessageBox *>(&window);
        ASSERT_NE(box, nullptr);
        shown.icon = box->icon();
        shown.text = box->text();
        if (box->escapeButton())
            box->escapeButton()->click();
        else
            box->buttons().first()->click();
    });
    return shown;
}

} // namespace

// A plain message box is information, not an error: only the general error display
// (and a failed export) shows the error icon; the notice and the question keep the
// warning icon, the close prompt the question icon.
TEST(QtDialogs, EachKindOfMessageHasItsIcon)
{
    QtDialogs dialogs;
    const struct
    {
        const char *title;
        std::function<void()> step;
        QMessageBox::Icon icon;
    } cases[] = {
        {"Taccuro", [&] { dialogs.message("Taccuro", "E-Mail inviata correttamente!"); },
         QMessageBox::Information},
        {"Taccuro", [&] { dialogs.error("Taccuro", "Errore del database"); },
         QMessageBox::Critical},
        {"Messaggio di notifica", [&] { dialogs.notify("Avviso"); }, QMessageBox::Warning},
        {"Messaggio di conferma", [&] { dialogs.confirm("Eliminare?"); }, QMessageBox::Warning},
        {"Messaggio di conferma", [&] { dialogs.closePrompt("Salvare prima di uscire?"); },
         QMessageBox::Question},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(shownBy(c.title, c.step).icon, c.icon);
    }
}

// Qt's own file picker speaks Italian once the program has loaded Qt's translation.
TEST(QtDialogs, QtsOwnFileDialogSpeaksItalian)
{
    ASSERT_TRUE(installQtTranslation(*qApp))
        << "Qt's Italian translation (package qt6-translations-l10n) is not installed";
    QtDialogs dialogs;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList buttons;
    throughWindow(
        "Esporta in PDF",
        [&] { dialogs.saveFileName("Esporta in PDF", dir.path(), "PDF (*.PDF)"); },
        [&buttons](QWidget &window) {
            auto *box = window.findChild<QDialogButtonBox *>();
            ASSERT_NE(box, nullptr);
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            qobject_cast<QDialog *>(&window)->reject();
        });
    EXPECT_TRUE(buttons.contains("Annulla")) << buttons.join(" | ").toStdString();
    EXPECT_TRUE(buttons.contains("&Salva")) << buttons.join(" | ").toStdString();
}
