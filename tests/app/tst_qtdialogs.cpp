#include "support/windowdriver.h"

#include "app/qtdialogs.h"
#include "app/qttranslation.h"
#include "store/settings.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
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

// The file pickers start in the documents (never the program's working folder), then
// in the folder of the last file picked, which the settings keep for the next run.
TEST(QtDialogs, FilePickersStartWhereTheUserLastPickedAFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    Settings settings(home.path());
    QtDialogs dialogs([&settings] { return &settings; });
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(documents).isDir())
        documents = QDir::homePath();
    EXPECT_EQ(dialogs.startIn(QString()), documents);
    EXPECT_EQ(dialogs.startIn("Prima Nota 2010 MARZO"),
              QDir(documents).filePath("Prima Nota 2010 MARZO"));

    const QString chosen = QDir(home.path()).filePath("registro.xls");
    QString startedIn;
    throughWindow(
        "Esporta in XLS",
        [&] {
            EXPECT_EQ(dialogs.saveFileName("Esporta in XLS", "registro", "XLS (*.XLS)"), chosen);
        },
        [&](QWidget &window) {
            auto *picker = qobject_cast<QFileDialog *>(&window);
            ASSERT_NE(picker, nullptr);
            startedIn = picker->directory().absolutePath();
            auto *name = picker->findChild<QLineEdit *>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(chosen); // typed whole, as a user may
            QTest::keyClick(name, Qt::Key_Return);
        });
    EXPECT_EQ(startedIn, QDir(documents).absolutePath());
    EXPECT_EQ(dialogs.startIn("registro"), QDir(home.path()).filePath("registro"));
    QtDialogs nextRun([&settings] { return &settings; });
    EXPECT_EQ(nextRun.startIn(QString()), home.path());
    // A folder of the caller's own stays as it is.
    EXPECT_EQ(dialogs.startIn("/srv/backup"), "/srv/backup");
}

// "Apri" opens the file, "Apri cartella" its folder; the box is information, not a
// warning.
TEST(QtDialogs, FileSavedBoxOffersToOpenTheFileOrItsFolder)
{
    QtDialogs dialogs;
    const struct
    {
        const char *button;
        UserDialogs::FileSavedAnswer answer;
    } cases[] = {{"Apri", UserDialogs::FileSavedAnswer::Open},
                 {"Apri cartella", UserDialogs::FileSavedAnswer::OpenFolder},
                 {"Ok", UserDialogs::FileSavedAnswer::Ok}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        UserDialogs::FileSavedAnswer answer = UserDialogs::FileSavedAnswer::Ok;
        throughWindow(
            "Esporta in PDF",
            [&] {
                answer = dialogs.fileSaved("Esporta in PDF", "Il file \"a.pdf\" è stato salvato");
            },
            [&](QWidget &window) {
                auto *box = qobject_cast<QMessageBox *>(&window);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->icon(), QMessageBox::Information);
                QStringList captions;
                for (QAbstractButton *b : box->buttons())
                    captions << b->text();
                EXPECT_EQ(captions.size(), 3) << captions.join(" | ").toStdString();
                clickButton(window, QLatin1String(c.button));
            });
        EXPECT_EQ(answer, c.answer);
    }
}
