#include "support/windowdriver.h"

#include "app/qtdialogs.h"
#include "app/qttranslation.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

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

// The words Qt's Italian catalogue leaves in English ("Pages", "Advanced", "Folder")
// come from the program's own supplement: in the print dialog and in the file
// picker's list, as the user sees them.
TEST(QtDialogs, PrintAndFileDialogsLeaveNoEnglishWord)
{
    ASSERT_TRUE(installQtTranslation(*qApp))
        << "Qt's Italian translation (package qt6-translations-l10n) is not installed";
    const QStringList english{"Pages",
                              "Double Sided Printing",
                              "Off",
                              "Long side binding",
                              "Short side binding",
                              "Advanced",
                              "Folder"};

    QPrinter printer;
    QPrintDialog print(&printer);
    ASSERT_TRUE(showExposed(&print));
    QStringList texts;
    for (const QAbstractButton *b : print.findChildren<QAbstractButton *>())
        texts << b->text();
    for (const QGroupBox *g : print.findChildren<QGroupBox *>())
        texts << g->title();
    print.hide();
    for (const QString &word : english)
        EXPECT_FALSE(texts.contains(word)) << word.toStdString();
    EXPECT_TRUE(texts.contains("Pagine")) << texts.join(" | ").toStdString();
    EXPECT_EQ(QCoreApplication::translate("QPrintPropertiesWidget", "Advanced"), "Avanzate");

    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("Archivi"));
    QFileDialog files(nullptr, QStringLiteral("Esporta in XLS"), dir.path());
    files.setOption(QFileDialog::DontUseNativeDialog);
    ASSERT_TRUE(showExposed(&files));
    auto *list = files.findChild<QAbstractItemView *>("treeView");
    ASSERT_NE(list, nullptr);
    QString type;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QAbstractItemModel *m = list->model();
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < m->rowCount(root); ++r)
            if (m->index(r, 0, root).data().toString() == "Archivi")
                type = m->index(r, 2, root).data().toString();
        return !type.isEmpty();
    }));
    EXPECT_EQ(type, "Cartella");
    files.hide();
}
