#include "support/printers.h"
#include "support/typing.h"
#include "widgets/datebox.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The button the box shows for its calendar action.
QToolButton *dropDownButton(const DateBox &box)
{
    const QList<QToolButton *> buttons = box.findChildren<QToolButton *>();
    for (QToolButton *b : buttons)
        if (b->defaultAction() == box.calendarAction())
            return b;
    return nullptr;
}

} // namespace

// The calendar drops down from a button the user sees at the box's right end; a day
// picked there is the box's date.
TEST(DateBox, TheCalendarDropsDownFromAVisibleButton)
{
    DateBox box;
    box.setDate(QDate(2024, 2, 29));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QToolButton *button = dropDownButton(box);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_TRUE(box.rect().contains(button->geometry()));
    EXPECT_GT(button->geometry().left(), box.rect().center().x()); // at the right end
    // The whole date still shows beside it.
    EXPECT_GE(button->geometry().left() - box.textMargins().left(),
              box.fontMetrics().horizontalAdvance(box.displayText()));

    QSignalSpy changed(&box, &DateBox::dateChanged);
    QTest::mouseClick(button, Qt::LeftButton);
    auto *calendar = box.findChild<QCalendarWidget *>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([calendar] { return calendar->isVisible(); }, 2000));
    EXPECT_TRUE(calendar->window()->windowFlags() & Qt::Popup);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 2, 29));
    emit calendar->clicked(QDate(2024, 3, 5));
    EXPECT_EQ(box.date(), QDate(2024, 3, 5));
    EXPECT_EQ(box.displayText(), "05/03/2024");
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toDate(), QDate(2024, 3, 5));
}

// Only a whole date is a date. A digit deleted or not yet typed leaves the box with
// no date, and says so (the editor then knows the date was changed); typing the
// digit back gives the date again.
TEST(DateBox, ADateWithADigitMissingIsNoDate)
{
    const struct
    {
        const char *blank; // the mask's blank character: each window picks its own
        Qt::Key key;
        int at;
        const char *shown;
    } cases[] = {
        {"_", Qt::Key_Delete, 0, "_9/02/2024"},    {" ", Qt::Key_Delete, 0, " 9/02/2024"},
        {" ", Qt::Key_Backspace, 1, " 9/02/2024"}, {"_", Qt::Key_Backspace, 10, "29/02/202_"},
        {" ", Qt::Key_Delete, 3, "29/ 2/2024"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        DateBox box;
        box.setInputMask(QStringLiteral("99/99/9999;") + c.blank);
        box.setDate(QDate(2024, 2, 29));
        box.show();
        box.setFocus();
        QSignalSpy changed(&box, &DateBox::dateChanged);
        box.setCursorPosition(c.at);
        QTest::keyClick(&box, c.key);
        EXPECT_EQ(box.displayText(), c.shown);
        EXPECT_FALSE(box.hasDate());
        ASSERT_EQ(changed.size(), 1);
        EXPECT_FALSE(changed[0][0].toDate().isValid());

        box.setCursorPosition(c.at - (c.key == Qt::Key_Backspace ? 1 : 0));
        typeText(&box, QString(c.at < 3   ? QLatin1Char('2')
                               : c.at < 6 ? QLatin1Char('0')
                                          : QLatin1Char('4')));
        EXPECT_EQ(box.date(), QDate(2024, 2, 29)) << box.displayText().toStdString();
        EXPECT_EQ(changed.size(), 2);
    }
}

// With TACCURO_SHOTS naming a folder, saves the screen with the box and with its
// calendar dropped down (run on a real display to see the drop-down window).
TEST(DateBox, Screenshots)
{
    const QString dir = qEnvironmentVariable("TACCURO_SHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "TACCURO_SHOTS not set";
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(new QLabel("Data :"));
    auto *box = new DateBox(&window);
    layout->addWidget(box);
    layout->addStretch(1);
    box->setDate(QDate(2024, 2, 29));
    window.setGeometry(20, 20, 320, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);
    QScreen *screen = QGuiApplication::primaryScreen();
    EXPECT_TRUE(screen->grabWindow(0, 0, 0, 400, 300).save(QDir(dir).filePath("datebox.png")));
    QToolButton *button = dropDownButton(*box);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(300);
    EXPECT_TRUE(
        screen->grabWindow(0, 0, 0, 400, 300).save(QDir(dir).filePath("datebox-calendar.png")));
    if (auto *calendar = box->findChild<QCalendarWidget *>())
        calendar->window()->close();
}
