#include "support/printers.h"
#include "widgets/singleline.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// What a single-line box keeps of a text with control characters in it.
TEST(SingleLine, LineBreaksAndTabsBecomeBlanksOtherControlsGo)
{
    const struct
    {
        QString text;
        QString kept;
    } cases[] = {
        {"Riga1\nRiga2", "Riga1 Riga2"},
        {"Riga1\r\nRiga2", "Riga1 Riga2"}, // CR LF is one line break
        {"a\rb\vc\fd", "a b c d"},
        {QString::fromUtf8("a\u2028b\u0085c"), "a b c"},
        {"a\tb", "a b"},
        {"\x01x\x1by\x7f", "xy"},
        {QString::fromUtf8("x\u009by"), "xy"}, // a C1 control
        {QString::fromUtf8("Caffè € «ok»"), QString::fromUtf8("Caffè € «ok»")},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SingleLine::clean(c.text), c.kept);
    }
}

// Every line edit the program shows is guarded, bound to a field or not (a search
// box, the mail address): a paste leaves no control character in it.
TEST(SingleLine, EveryLineEditOfTheProgramCleansAPaste)
{
    QLineEdit box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::keyClicks(&box, "ab");
    box.setCursorPosition(1);
    QGuiApplication::clipboard()->setText("1\n2\t3\x01");
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), "a1 2 3b");
    EXPECT_EQ(box.cursorPosition(), 6); // after the pasted text
}
