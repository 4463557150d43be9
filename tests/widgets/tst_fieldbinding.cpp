#include "store/tableview.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/typing.h"
#include "widgets/fieldbinding.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

// What the user types reaches the row at once; what the archive cannot hold is
// refused with a message and never reaches the row.
class FieldBindingTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        dm->TBanche->append();
        dm->TBanche->setValue("ID", 1);
        dm->TBanche->setValue("BANCA", "Banca Sella");
    }
};

TEST_F(FieldBindingTest, TypedTextReachesTheRowAndForeignCharactersAreRefused)
{
    QLineEdit box;
    FieldBinding binding(*dm->TBanche, "BANCA", &box);
    // The window that made the binding shows the refusal.
    QObject::connect(&binding, &FieldBinding::refused,
                     [this](const QString &message) { dm->Notifica(message); });
    EXPECT_EQ(box.text(), "Banca Sella");

    box.clear();
    typeText(&box, QString::fromUtf8("Caffè €"));
    EXPECT_EQ(dm->TBanche->value("BANCA").toString(), QString::fromUtf8("Caffè €"));
    EXPECT_TRUE(user->notices.isEmpty());

    typeText(&box, QString::fromUtf8("銀"));
    ASSERT_EQ(user->notices.size(), 1);
    EXPECT_TRUE(user->notices[0].contains(QString::fromUtf8("銀")));
    EXPECT_EQ(box.text(), QString::fromUtf8("Caffè €"));
    EXPECT_EQ(dm->TBanche->value("BANCA").toString(), QString::fromUtf8("Caffè €"));

    box.clear();
    QTest::keyClick(&box, Qt::Key_A);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_TRUE(dm->TBanche->value("BANCA").isNull()); // an emptied box stores NULL
}

// A pasted text reaches the row as the single-line box shows it: its line breaks and
// tabs blanks, its other control characters gone; a combo box's text too.
// Bound to a value of its own (an editor of a value), a box keeps the same rules.
TEST_F(FieldBindingTest, AValueBoundBoxRefusesTheSameCharacters)
{
    QLineEdit box;
    FieldBinding binding(&box);
    QStringList refused;
    QObject::connect(&binding, &FieldBinding::refused,
                     [&](const QString &message) { refused << message; });
    binding.setValue(QStringLiteral("Rossi"));
    EXPECT_EQ(box.text(), "Rossi");
    typeText(&box, QString::fromUtf8(" è"));
    EXPECT_EQ(binding.value().toString(), QString::fromUtf8("Rossi è"));
    typeText(&box, QString::fromUtf8("銀"));
    EXPECT_EQ(refused.size(), 1);
    EXPECT_EQ(box.text(), QString::fromUtf8("Rossi è"));
    EXPECT_EQ(binding.value().toString(), QString::fromUtf8("Rossi è"));
}

TEST_F(FieldBindingTest, PastedControlCharactersNeverReachTheRow)
{
    QLineEdit box;
    QComboBox combo;
    combo.setEditable(true);
    FieldBinding boxBinding(*dm->TBanche, "BANCA", &box);
    for (QWidget *input : {static_cast<QWidget *>(&box), static_cast<QWidget *>(&combo)}) {
        SCOPED_TRACE(input == &box ? "line edit" : "combo box");
        std::unique_ptr<FieldBinding> comboBinding;
        if (input == &combo)
            comboBinding = std::make_unique<FieldBinding>(*dm->TBanche, "BANCA", &combo);
        QLineEdit *line = input == &box ? &box : combo.lineEdit();
        input->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(input));
        line->clear();
        typeText(line, "Banca ");
        QGuiApplication::clipboard()->setText("Riga1\r\nRiga2\tfine\x01\x1b\x7f");
        QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(line->text(), "Banca Riga1 Riga2 fine");
        EXPECT_EQ(line->cursorPosition(), line->text().size());
        EXPECT_EQ(dm->TBanche->value("BANCA").toString(), "Banca Riga1 Riga2 fine");
        input->hide();
    }
}
