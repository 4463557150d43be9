// The contacts registry and the contact card on a real archive: the letter, digits,
// name and type filters and how long they last, the card's checks and close prompt,
// the printed list's variables and the addresses handed to the desktop.

#include "contacts/contactfiscalbox.h"
#include "contacts/contactsfilter.h"
#include "contacts/tfanagrafica.h"
#include "contacts/tfelencoanagrafiche.h"
#include "forms/listpanel.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/previewcatcher.h"
#include "support/typing.h"
#include "support/windowdriver.h"
#include "widgets/datagrid.h"
#include "widgets/gridfooter.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// One row of TRUBRICA as SetUp inserts it.
struct Listed
{
    int id;
    QString name;
    QVariant type; // NULL: no type
};

// The IDs run from 1 to 18 without a gap, so the list's size is also the highest ID, and the new
// card test expects size + 1. The rows are deliberately not in alphabetical order, and they mix
// case, accents, digits and SQL wildcards. Adding a row can change the expected lists and counts
// in many tests.
const QList<Listed> kContacts = {
    {1, "Rossi Mario", "Clienti"},
    {2, "rossini srl", "Fornitori"},
    {3, "Barbieri", "Clienti"},
    {4, "Bianchi", "Amici"},
    {5, "Ferrari R", "Clienti"},
    {6, "D'Amico", "Colleghi"},
    {7, "D'Angelo", "Clienti"},
    {8, "Dante", "Clienti"},
    {9, "3M Italia", "Fornitori"},
    {10, "0-Zero", "Generico"},
    {11, "Èrica Bar", "Clienti"},
    {12, "èlite", "Amici"},
    {13, "Brambilla", QVariant()},
    {14, "50%_Sconti", "Clienti"},
    {15, "50 anni", "Familiari"},
    {16, "Alfa Romeo", "Fornitori"},
    {17, "Banca Rurale", "clienti"},
    // A letter whose capital the archive's character set lacks: folding it must not
    // break the statement.
    {18, "ƒabbrica", "ƒornitori"},
};

// Acts on the card that the next step opens, once it is up. Should the action leave
// it open, the test fails and the card is closed so that the step returns.
void onCard(std::function<void(TFAnagrafica &)> act, int triesLeft = 200)
{
    // The click that opens a modal card does not return until the card closes, so the action runs
    // from a timer inside the card's own event loop. The first try has no delay; later ones come
    // 10 ms apart, and after 200 of them, about two seconds, the test fails.
    QTimer::singleShot(triesLeft == 200 ? 0 : 10, qApp, [act = std::move(act), triesLeft] {
        auto *card = qobject_cast<TFAnagrafica *>(QApplication::activeModalWidget());
        if (!card) {
            if (triesLeft > 0)
                onCard(act, triesLeft - 1);
            else
                ADD_FAILURE() << "no card opened";
            return;
        }
        // The action may close and destroy the card, so what follows goes through a pointer that
        // turns null in that case.
        QPointer<TFAnagrafica> alive(card);
        card->activateWindow();
        // Focus checks and key presses in the action depend on the card being the active window.
        EXPECT_TRUE(QTest::qWaitFor([card] { return card->isActiveWindow(); }, 2000))
            << "the card never became active";
        act(*card);
        if (alive && alive->isVisible()) {
            ADD_FAILURE() << "the card was left open";
            // Clean first, so that cancelling does not stop at the question about saving.
            alive->setClean(true);
            alive->BAnnullaClick();
        }
    });
}

// "Des|Tipo" of every printed list the catcher took, in order.
QStringList printedFilters(const PreviewCatcher &previews)
{
    // Reads the variables back from the reports themselves, so it shows what the printed list
    // would receive rather than what the window displays.
    QStringList printed;
    for (const auto &report : previews.reports)
        printed << report->variable("Des").toString() + "|" + report->variable("Tipo").toString();
    return printed;
}

} // namespace

class ContactsTest : public ArchiveFixture
{
protected:
    // Stops short of opening the session, so that a test can add rows of its own before the window
    // reads them. The values are bound, which lets names such as D'Amico through unchanged and
    // stores an empty QVariant as NULL.
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        for (const Listed &c : kContacts)
            exec(archive(), "INSERT INTO TRUBRICA (ID, DENOMINAZIONE, TIPO) VALUES (?, ?, ?)",
                 {c.id, c.name, c.type});
    }
    void TearDown() override
    {
        // The window has to go before the fixture's own cleanup, since it shows the data that the
        // fixture provides.
        window.reset();
        ArchiveFixture::TearDown();
    }
    void showWindow()
    {
        window = std::make_unique<TFElencoAnagrafiche>();
        ASSERT_TRUE(showExposed(window.get()));
    }
    void reopenWindow()
    {
        // Destroyed explicitly first: assigning a new window directly would construct it while the
        // old one still existed, and the test would not show what outlives a closed window.
        window.reset();
        showWindow();
    }
    // The names the grid lists, in its order.
    QStringList shown() const { return columnTexts(window->contacts()->grid()->model()); }
    QString footer() const { return window->contacts()->footer()->text(0); }
    void press(const char *caption)
    {
        // Two captions are special; for anything else only the first character counts and picks a
        // letter button. An unknown letter gives a null button and fails here instead of crashing
        // on the click.
        QPushButton *b = QString(caption) == "123..."  ? window->digitsButton()
                         : QString(caption) == "TUTTI" ? window->allButton()
                                                       : window->letterButton(QChar(caption[0]));
        ASSERT_NE(b, nullptr) << caption;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void chooseType(const QString &type)
    {
        // findText returns -1 for a missing entry, and setting that index would clear the box
        // instead of choosing a type.
        const int i = window->typeBox()->findText(type);
        ASSERT_GE(i, 0) << type.toStdString();
        window->typeBox()->setCurrentIndex(i);
    }
    QString bold() const
    {
        // An empty string means that no button is bold, which the tests compare with QString().
        QPushButton *b = window->boldButton();
        return b ? b->text() : QString();
    }

    // Called by each test rather than by SetUp, after any extra rows have been inserted.
    void openSessionAndShow()
    {
        openSession();
        showWindow();
    }

    std::unique_ptr<TFElencoAnagrafiche> window;
};

TEST_F(ContactsTest, OpensOnEveryContactWithTheLastOneCurrentAndNoButtonBold)
{
    openSessionAndShow();
    EXPECT_EQ(window->windowTitle(), "Rubrica");
    EXPECT_EQ(shown().size(), kContacts.size());
    EXPECT_EQ(footer(), QStringLiteral("N° %1  ").arg(kContacts.size()));
    // Rows count from 0, so with 18 contacts the last one is row 17.
    EXPECT_EQ(dm->TRubrica->currentRow(), kContacts.size() - 1);
    EXPECT_EQ(window->typeBox()->currentText(), "Tutti");
    // "Tutti" and the six types.
    EXPECT_EQ(window->typeBox()->count(), 7);
    EXPECT_EQ(bold(), QString());
    // The detail panel follows the current contact.
    const auto *name = qobject_cast<QLineEdit *>(window->detail("DENOMINAZIONE"));
    ASSERT_NE(name, nullptr);
    // Compared with the last name in the grid's order, not with the last one inserted.
    EXPECT_EQ(name->text(), shown().last());
    EXPECT_TRUE(name->isReadOnly());

    // The captions and labels the user reads (the footer apart).
    QStringList labels;
    // Labels without text and those inside the grid's footer are skipped; the footer's text is
    // checked above.
    for (const QLabel *l : window->findChildren<QLabel *>())
        if (!l->text().isEmpty() && !qobject_cast<GridFooter *>(l->parentWidget()))
            labels << l->text();
    for (const QGroupBox *g : window->findChildren<QGroupBox *>())
        labels << g->title();
    // Both lists are sorted, so the layout may change freely, but a missing, extra or repeated
    // caption still fails. The odd spelling "Denominazine :" is compared as it stands.
    labels.sort();
    QStringList expected{"Filtro",         "Denominazione :",     "Categoria :", "Dati Anagrafici",
                         "Denominazine :", "Indirizzo :",         "Città :",     "CAP :",
                         "Prov. :",        "Numeri telefonici",   "Lavoro :",    "Casa :",
                         "Fax :",          "Cellulare :",         "Internet",    "E-Mail 1 :",
                         "E-Mail 2 :",     "Instant Messaging :", "Web :",       "Extra"};
    expected.sort();
    EXPECT_EQ(labels, expected);
    QStringList menu;
    // Not sorted, unlike the labels: the order of the menu entries is part of the check.
    for (const QAction *a : window->contacts()->menu()->actions())
        menu << a->text();
    EXPECT_EQ(menu, (QStringList{"Nuovo", "Modifica", "Elimina", "Stampa"}));
    EXPECT_EQ(window->printButton()->text(), "&Stampa");
    QStringList types;
    for (int i = 0; i < window->typeBox()->count(); ++i)
        types << window->typeBox()->itemText(i);
    const QStringList allTypes{"Tutti",     "Amici",     "Clienti", "Colleghi",
                               "Familiari", "Fornitori", "Generico"};
    EXPECT_EQ(types, allTypes);
}

TEST_F(ContactsTest, LetterKeepsNamesBeginningWithItInEitherCase)
{
    openSessionAndShow();
    press("R");
    // Not "Ferrari R" nor "Banca Rurale", whose r comes further in.
    EXPECT_EQ(shown(), (QStringList{"Rossi Mario", "rossini srl"}));
    EXPECT_EQ(footer(), "N° 2  ");
    EXPECT_EQ(bold(), "R");
    // The filter lives outside the window, in ContactsFilter::current(), which is why it can
    // outlast it.
    EXPECT_EQ(ContactsFilter::current().letterFilter(), "R");

    press("B"); // another letter: one bold at a time
    // The order is alphabetical, not that of insertion: "Banca Rurale" has ID 17 and still comes
    // before "Barbieri", ID 3.
    EXPECT_EQ(shown(), (QStringList{"Banca Rurale", "Barbieri", "Bianchi", "Brambilla"}));
    EXPECT_EQ(bold(), "B");
}

TEST_F(ContactsTest, TypedPrefixIsMatchedLiterallyIgnoringCase)
{
    openSessionAndShow();
    // Sets a letter filter first, so that the first typed text also shows that typing replaces it.
    press("R");
    const struct
    {
        QString typed;
        QStringList expected;
    } cases[] = {
        {"ROSS", {"Rossi Mario", "rossini srl"}},
        {"d'a", {"D'Amico", "D'Angelo"}}, // an apostrophe is text, not SQL
        {"D'Am", {"D'Amico"}},
        {"è", {"Èrica Bar", "èlite"}}, // accented capitals fold too
        {"ÈR", {"Èrica Bar"}},
        {"ƒA", {"ƒabbrica"}},
        {"ƒA", {"ƒabbrica"}},
        {"50%", {"50%_Sconti"}}, // "%" is no wildcard
        {"5_", {}},              // nor is "_"
        {"50 ", {"50 anni"}},
        {"x' OR 1=1 --", {}},
    };
    for (const auto &c : cases) {
        // On the first pass the box is already empty and the letter R is still in force, so the
        // check for the full list would fail there; from the second pass on, clearing must bring
        // back all the contacts.
        if (!window->nameBox()->text().isEmpty()) {
            window->nameBox()->clear(); // every change applies the filter, emptying too
            EXPECT_EQ(shown().size(), kContacts.size());
        }
        typeText(window->nameBox(), c.typed);
        EXPECT_EQ(shown(), c.expected) << c.typed.toStdString();
        EXPECT_EQ(bold(), QString()) << "typing makes every button plain";
        // The filter keeps the text as typed, neither folded nor escaped.
        EXPECT_EQ(ContactsFilter::current().letterFilter(), c.typed);
    }
    // The lists alone would not reveal a statement that failed and returned nothing, as "x' OR 1=1
    // --" might; the error list does.
    EXPECT_TRUE(user->errors.isEmpty()) << user->errors.join('\n').toStdString();

    // A character no archive text can hold is refused with a message, the list kept.
    window->nameBox()->clear();
    // Typed one character at a time: "Ro" goes in and "ł" is turned away.
    typeText(window->nameBox(), QStringLiteral("Roł"));
    EXPECT_EQ(user->notices,
              QStringList{"Il carattere \"ł\" non può essere memorizzato nell'archivio."});
    EXPECT_EQ(window->nameBox()->text(), "Ro");
    EXPECT_EQ(shown(), (QStringList{"Rossi Mario", "rossini srl"}));
    // Typing goes on after the refused character: "Ro" and "ssi" make "Rossi", which "rossini srl"
    // begins with too when case is ignored.
    typeText(window->nameBox(), QStringLiteral("ssi"));
    EXPECT_EQ(shown(), (QStringList{"Rossi Mario", "rossini srl"}));
    EXPECT_TRUE(user->errors.isEmpty()) << user->errors.join('\n').toStdString();

    press("D"); // a letter empties the name box
    EXPECT_EQ(window->nameBox()->text(), QString());
    EXPECT_EQ(shown(), (QStringList{"D'Amico", "D'Angelo", "Dante"}));
    // Leaves text in the box, so that "TUTTI" has something to empty.
    typeText(window->nameBox(), "R");
    press("TUTTI");
    EXPECT_EQ(window->nameBox()->text(), QString());
    EXPECT_EQ(shown().size(), kContacts.size());
}

TEST_F(ContactsTest, TypeNarrowsTheLetterAndTuttiWidensAgain)
{
    openSessionAndShow();
    // Four names begin with B: two of type Clienti in either case, one Amici and one without a
    // type. The steps below pick among these.
    press("B");
    chooseType("Clienti");
    // "Banca Rurale" is stored as "clienti": the type is compared ignoring case.
    EXPECT_EQ(shown(), (QStringList{"Banca Rurale", "Barbieri"}));
    EXPECT_EQ(bold(), "B");
    chooseType("Tutti");
    // "Brambilla" has no type: listed only under "Tutti".
    EXPECT_EQ(shown(), (QStringList{"Banca Rurale", "Barbieri", "Bianchi", "Brambilla"}));
    chooseType("Amici");
    EXPECT_EQ(shown(), QStringList{"Bianchi"});

    // The bold letter pressed again: every contact of the chosen type.
    press("B");
    // Only the letter is dropped. The type stays "Amici", so "èlite" joins "Bianchi" instead of
    // the whole list coming back.
    EXPECT_EQ(bold(), QString());
    EXPECT_EQ(shown(), (QStringList{"Bianchi", "èlite"}));
}

TEST_F(ContactsTest, DigitsHoldForOneApplicationWhileTheButtonStaysBold)
{
    openSessionAndShow();
    // Has to exist before the print button is clicked, so that it receives the report.
    PreviewCatcher previews;
    press("A"); // a letter first: the digits take its place
    EXPECT_EQ(shown(), QStringList{"Alfa Romeo"});
    press("123...");
    EXPECT_EQ(shown(), (QStringList{"0-Zero", "3M Italia", "50 anni", "50%_Sconti"}));
    EXPECT_EQ(bold(), "123...");
    window->printButton()->click();
    // The digits are not passed on to the report: it gets the same variables as an unfiltered
    // list, although the grid shows four names.
    EXPECT_EQ(printedFilters(previews), QStringList{"Tutte|Tutti"});

    chooseType("Fornitori"); // the next application drops the digits
    // Neither the digits nor the earlier "A" apply any more: the digits would leave only "3M
    // Italia" and the letter only "Alfa Romeo".
    EXPECT_EQ(shown(), (QStringList{"3M Italia", "Alfa Romeo", "rossini srl"}));
    EXPECT_EQ(bold(), "123...");

    chooseType("Tutti");
    // The button is still bold although its filter has gone, so this press counts as the second
    // one and does not bring the digits back.
    press("123..."); // bold: pressed again it shows everyone
    EXPECT_EQ(bold(), QString());
    EXPECT_EQ(shown().size(), kContacts.size());
}

TEST_F(ContactsTest, FilterOutlivesTheWindowWithNoButtonBold)
{
    openSessionAndShow();
    press("D");
    ASSERT_EQ(shown().size(), 3);
    reopenWindow();
    // The letter is still applied, but nothing in the new window shows it: no bold button, an
    // empty name box and "Tutti" as the type.
    EXPECT_EQ(shown(), (QStringList{"D'Amico", "D'Angelo", "Dante"}));
    EXPECT_EQ(bold(), QString());
    EXPECT_EQ(window->nameBox()->text(), QString());
    EXPECT_EQ(window->typeBox()->currentText(), "Tutti");
    EXPECT_EQ(dm->TRubrica->value("DENOMINAZIONE").toString(), "Dante"); // the last
    chooseType("Clienti"); // the letter filter is still there
    EXPECT_EQ(shown(), (QStringList{"D'Angelo", "Dante"}));
    press("TUTTI");
    // "TUTTI" clears the letter but not the type: eight contacts are Clienti, counting "Banca
    // Rurale", stored in lower case.
    EXPECT_EQ(shown().size(), 8);
    chooseType("Tutti");
    EXPECT_EQ(shown().size(), kContacts.size());

    // After "123..." the digits are in force when the window opens again, and
    // gone from the next application.
    press("123...");
    reopenWindow();
    EXPECT_EQ(shown().size(), 4);
    EXPECT_EQ(bold(), QString());
    chooseType("Generico");
    EXPECT_EQ(shown(), QStringList{"0-Zero"});
    chooseType("Tutti");
    // If the digits were still in force, only four names would be listed here; the step before
    // cannot tell, because the one Generico contact begins with a digit.
    EXPECT_EQ(shown().size(), kContacts.size());
}

TEST_F(ContactsTest, PrintHandsOverTheFilterAndDoesNothingOnAnEmptyList)
{
    openSessionAndShow();
    PreviewCatcher previews;
    // No filter yet, which gives the first report, "Tutte|Tutti".
    window->printButton()->click();
    press("B");
    chooseType("Clienti");
    window->activateWindow();
    // The Alt shortcut works only in the active window.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->isActiveWindow(); }, 2000));
    QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier); // "&Stampa", a moment later
    // The shortcut prints a little later than a click does, so the second report is waited for
    // before the filter changes again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return previews.reports.size() == 2; }, 2000));
    // The typed text takes the place of the letter B, while the type Clienti stays: hence
    // "Bar|Clienti".
    typeText(window->nameBox(), "Bar");
    window->printButton()->click();
    typeText(window->nameBox(), "zzz");
    ASSERT_TRUE(shown().isEmpty());
    window->printButton()->click();
    // Three reports for four requests: the one made on the empty list left nothing.
    EXPECT_EQ(printedFilters(previews), (QStringList{"Tutte|Tutti", "B|Clienti", "Bar|Clienti"}));
    for (QWidget *parent : previews.parents)
        EXPECT_EQ(parent, window.get());
}

TEST_F(ContactsTest, NewCardAsksTheTypeBeforeTheNameThenCommits)
{
    openSessionAndShow();
    // No contact begins with Z, so the new one can appear in the list only through the filter
    // being applied again after the save.
    press("Z");
    ASSERT_TRUE(shown().isEmpty());
    onCard([&](TFAnagrafica &card) {
        EXPECT_EQ(card.windowTitle(), "Nuova Scheda");
        EXPECT_EQ(card.focusWidget(), card.CBTipo());
        EXPECT_EQ(card.CBTipo()->currentText(), QString());
        // F10 saves, just as the button does below. With both fields empty, only the type is
        // complained about, and the focus goes back to it.
        QTest::keyClick(&card, Qt::Key_F10);
        EXPECT_EQ(user->notices, QStringList{"Attenzione, non è stata specificata la categoria"});
        EXPECT_EQ(card.focusWidget(), card.CBTipo());
        typeText(card.box("DENOMINAZIONE"), "Zanetti & Figli");
        card.saveButton()->click(); // a name alone is not enough
        // The notices are never cleared in this test, so the counts and positions add up from one
        // refusal to the next.
        EXPECT_EQ(user->notices.size(), 2);
        EXPECT_EQ(user->notices.value(1), "Attenzione, non è stata specificata la categoria");
        card.box("DENOMINAZIONE")->clear();
        card.CBTipo()->setFocus();
        QTest::keyClick(card.CBTipo(), Qt::Key_Down); // "Amici"
        QTest::keyClick(card.CBTipo(), Qt::Key_Down); // "Clienti"
        QTest::keyClick(&card, Qt::Key_F10);
        EXPECT_EQ(user->notices.value(2), "Attenzione, non è stata specificata la denominazione");
        EXPECT_EQ(card.focusWidget(), card.box("DENOMINAZIONE"));
        typeText(card.box("DENOMINAZIONE"), "Zanetti & Figli");
        // Only "MI" fits, and that is what the row must hold at the end.
        typeText(card.box("PROVINCIA"), "MIX"); // two characters at most
        // Checked while the card is still open: the three refusals must not have added a row.
        EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TRUBRICA").value(0).toInt(),
                  kContacts.size());
        QTest::keyClick(&card, Qt::Key_F10);
    });
    window->contacts()->newButton()->click();

    EXPECT_EQ(user->notices.size(), 3);
    // The new ID follows the highest one, 18 + 1 = 19. CITTA was left empty and must be stored as
    // NULL, not as an empty string.
    EXPECT_EQ(firstRow(archive(), "SELECT ID, TIPO, PROVINCIA, CITTA FROM TRUBRICA "
                                  "WHERE DENOMINAZIONE = 'Zanetti & Figli'"),
              (QVariantList{kContacts.size() + 1, "Clienti", "MI", QVariant()}));
    EXPECT_EQ(shown(), QStringList{"Zanetti & Figli"}); // the filter applied again
    EXPECT_EQ(window->focusWidget(), window->contacts()->grid());
}

TEST_F(ContactsTest, CardWalksItsInputsInOrderWithTheColumnsWidths)
{
    openSessionAndShow();
    dm->TRubrica->locate("ID", 1);
    onCard([&](TFAnagrafica &card) {
        EXPECT_EQ(card.windowTitle(), "Modifica Scheda");
        EXPECT_EQ(card.CBTipo()->currentText(), "Clienti");
        // One less than in the registry window, whose box also has "Tutti".
        EXPECT_EQ(card.CBTipo()->count(), 6);
        const struct
        {
            const char *field;
            int width;
        } order[] = {{"DENOMINAZIONE", 255},
                     {"INDIRIZZO", 255},
                     {"CITTA", 100},
                     {"CAP", 5},
                     {"PROVINCIA", 2},
                     {"EMAIL1", 255},
                     {"EMAIL2", 255},
                     {"INSTANTMESSENGER", 255},
                     {"WEB", 255},
                     {"TELLAVORO", 15},
                     {"TELCASA", 15},
                     {"FAX", 15},
                     {"CEL1", 15}};
        // The walk starts here, and each Enter goes to whichever input has the focus, so every
        // step depends on the one before. A wrong stop therefore ends the action at once; onCard
        // then closes the card.
        card.CBTipo()->setFocus();
        for (const auto &o : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // Enter as Tab
            ASSERT_EQ(QApplication::focusWidget(), card.box(o.field)) << o.field;
            // The limit of each box is the width of its column, so that text too long for the
            // archive cannot be typed.
            EXPECT_EQ(card.box(o.field)->maxLength(), o.width) << o.field;
        }
        // Then the fiscal data, a group of its own above "Extra".
        for (QLineEdit *fiscal : card.fiscalGroup()->inputs()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            ASSERT_EQ(QApplication::focusWidget(), fiscal) << fiscal->objectName().toStdString();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), card.MExtra());
        typeText(card.MExtra(), "riga 1");
        QTest::keyClick(card.MExtra(), Qt::Key_Return); // a new line, not the next input
        typeText(card.MExtra(), "riga 2");
        EXPECT_EQ(QApplication::focusWidget(), card.MExtra());
        // Enter adds lines in this box, so Tab is the way out of it.
        QTest::keyClick(card.MExtra(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), card.saveButton());
        QTest::keyClick(card.saveButton(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), card.cancelButton());
        // Ends the action by closing the card, which lets the click below return.
        card.save();
    });
    window->contacts()->editButton()->click();
    EXPECT_EQ(firstRow(archive(), "SELECT EXTRA FROM TRUBRICA WHERE ID = 1"),
              QVariantList{"riga 1\nriga 2"});
}

TEST_F(ContactsTest, ProvinceChangeThenEscapeAsksBeforeClosing)
{
    openSessionAndShow();
    dm->TRubrica->locate("ID", 3);
    // Answers are used up in order, one for each question. The first card asks nothing, so both
    // are left for the second: "Annulla" for its first Escape, "No" for the next.
    user->closeAnswers.enqueue(UserDialogs::CloseAnswer::Annulla);
    user->closeAnswers.enqueue(UserDialogs::CloseAnswer::No);
    onCard([&](TFAnagrafica &card) {
        QTest::keyClick(&card, Qt::Key_Escape); // untouched: closes without asking
    });
    window->contacts()->editButton()->click();
    // Had the untouched card asked, it would have taken the answer meant for the second card.
    EXPECT_TRUE(user->closePrompts.isEmpty());

    onCard([&](TFAnagrafica &card) {
        typeText(card.box("PROVINCIA"), "TO");
        QTest::keyClick(&card, Qt::Key_Escape);
        EXPECT_EQ(user->closePrompts, QStringList{"Salvare prima di uscire?"});
        EXPECT_TRUE(card.isVisible()) << "\"Annulla\" keeps the card open";
        QTest::keyClick(&card, Qt::Key_Escape); // "NO": closes, nothing kept
    });
    window->contacts()->editButton()->click();
    EXPECT_EQ(user->closePrompts.size(), 2);
    // Both the archive and the row held by the window must still have no province: "TO" was
    // dropped with the card.
    EXPECT_EQ(firstRow(archive(), "SELECT PROVINCIA FROM TRUBRICA WHERE ID = 3"),
              QVariantList{QVariant()});
    EXPECT_EQ(dm->TRubrica->value("PROVINCIA"), QVariant());
    EXPECT_EQ(window->focusWidget(), window->contacts()->grid());
}

TEST_F(ContactsTest, DeletionAppliesTheFilterAgain)
{
    openSessionAndShow();
    press("R");
    // Two contacts are listed under R; this one is deleted and the other must be left.
    dm->TRubrica->locate("ID", 1);
    user->confirmAnswers.enqueue(true);
    window->contacts()->deleteButton()->click();
    EXPECT_EQ(user->confirmations, QStringList{"Eliminare \"Rossi Mario\" ?"});
    EXPECT_EQ(shown(), QStringList{"rossini srl"});
    // The letter remains in force after the deletion, both in the list and on its button.
    EXPECT_EQ(bold(), "R");
    EXPECT_TRUE(firstRow(archive(), "SELECT ID FROM TRUBRICA WHERE ID = 1").isEmpty());
}

// What the mail and web buttons hand to the desktop for a stored text; an empty
// expectation means nothing is opened.
TEST_F(ContactsTest, AddressButtonsOpenOnlyWebAndMailAddresses)
{
    const struct
    {
        const char *stored;
        const char *web;
        const char *mail;
    } cases[] = {
        {"www.rossi.it", "http://www.rossi.it", ""},
        {"WWW.Rossi.it/contatti", "http://www.rossi.it/contatti", ""},
        {"https://negozio.it/a?b=1", "https://negozio.it/a?b=1", ""},
        {"  http://rossi.it  ", "http://rossi.it", ""},
        {"mario@rossi.it", "", "mailto:mario@rossi.it"},
        {"o'neil@rossi.it", "", "mailto:o'neil@rossi.it"},
        {"file:///etc/passwd", "", ""},
        {"/usr/bin/xterm", "", ""},
        {"C:\\Windows\\System32\\calc.exe", "", ""},
        {"\\\\server\\share\\run.exe", "", ""},
        {"javascript:alert(1)", "", ""},
        {"ftp://rossi.it", "", ""},
        {"http:///etc/passwd", "", ""},
        {"rossi.it", "", ""},
        {"smb://server/share", "", ""},
        {"mario@rossi.it?attach=/etc/passwd", "", ""},
        {"mario@rossi.it?subject=ciao", "", ""}, // the "?" alone starts the orders
        {"mario@rossi.it?", "", ""},
        {"a@rossi.it,b@rossi.it", "", ""},
        {"mario@rossi.it\nBcc: x@y.it", "", ""},
        {"mailto:mario@rossi.it", "", ""},
        {"mario rossi@rossi.it", "", ""},
        {"@rossi.it", "", ""},
        {"", "", ""},
    };
    // Starts well above the 18 shared contacts, so that the IDs do not collide.
    int id = 100;
    // The same text goes into both mail columns and the web column, so one row serves all three
    // buttons. This happens before the session opens, so the window finds the rows when it loads.
    for (const auto &c : cases)
        exec(archive(),
             "INSERT INTO TRUBRICA (ID, DENOMINAZIONE, TIPO, EMAIL1, EMAIL2, WEB) "
             "VALUES (?, ?, 'Generico', ?, ?, ?)",
             {id++, QString("zz caso %1").arg(id), QString::fromUtf8(c.stored),
              QString::fromUtf8(c.stored), QString::fromUtf8(c.stored)});
    openSessionAndShow();
    // Starts over from 100 and walks the cases in the same order, so each ID leads back to the row
    // inserted for that case.
    id = 100;
    for (const auto &c : cases) {
        ASSERT_TRUE(dm->TRubrica->locate("ID", id++));
        // Emptied before each kind of button, so that an address left from the previous check
        // cannot pass for a new one.
        user->urls.clear();
        window->webButton()->click();
        EXPECT_EQ(user->urls.join(' '), c.web) << "web: " << c.stored;
        user->urls.clear();
        window->mailButton(1)->click();
        window->mailButton(2)->click();
        const QString mail = QString::fromUtf8(c.mail);
        // Both mail buttons were clicked, so a valid address is expected twice, separated by a
        // space; a refused one must leave the list empty after both clicks.
        EXPECT_EQ(user->urls.join(' '), mail.isEmpty() ? QString() : mail + ' ' + mail)
            << "mail: " << c.stored;
    }
}
