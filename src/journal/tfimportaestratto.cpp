/*
 * Takes a bank statement file through reading, preview and writing into the journal, and takes a
 * bank's last import back. Data moves in one direction: the file and the CSV boxes give m_read,
 * m_read narrowed to the chosen account gives m_preview, and the model shows m_preview in the
 * grid. A change restarts that path only where it must: a CSV box at readFile, the bank or the
 * account at rebuild. m_filling is raised while code fills the boxes, so their signals do not
 * restart it halfway. Whoever alters m_preview must reload the model afterwards.
 */
#include "journal/tfimportaestratto.h"

#include "formats/formats.h"
#include "journal/importrowsmodel.h"
#include "journal/namelistdelegate.h"
#include "journal/statementsettling.h"
#include "paymentscore/duedatepayments.h"
#include "statements/statementfiles.h"
#include "statements/statementimport.h"
#include "statements/statementtext.h"
#include "store/dberror.h"
#include "store/namelists.h"
#include "store/recordwrite.h"
#include "store/tdm.h"
#include "store/userdialogs.h"
#include "widgets/screenfit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Auto-default is switched off because a push button in a QDialog has it on by default, and Enter
// pressed in a line edit or a spin box would then click one of them.
QPushButton *button(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Successes are told with the information icon, under the window's caption.
const QString kTitle = QStringLiteral("Importazione Estratto Conto");

// `none` agrees with the caption: "Data : nessuna", "Importo : nessuno".
QSpinBox *columnBox(const QString &name, const QString &none, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    // Qt shows the special text at the minimum value, so the range has to begin at 0 for `none` to
    // appear.
    s->setRange(0, 99);
    // 0 is a column the file does not have.
    s->setSpecialValueText(none);
    return s;
}

// Suggestions only: the box that lists them is editable and takes other formats too.
const QStringList kDateFormats = {QStringLiteral("dd/MM/yyyy"), QStringLiteral("dd/MM/yy"),
                                  QStringLiteral("dd.MM.yyyy"), QStringLiteral("dd-MM-yyyy"),
                                  QStringLiteral("yyyy-MM-dd"), QStringLiteral("MM/dd/yyyy")};

} // namespace

// m_preview is declared before m_model in the class, so it is already built when the model
// receives it. Keep that order of declaration.
TFImportaEstratto::TFImportaEstratto(QWidget *parent)
    : QDialog(parent), m_preview(*DM), m_model(new ImportRowsModel(m_preview, this))
{
    setObjectName(QStringLiteral("TFImportaEstratto"));
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(900, 520);
    fitToScreen(this, {1180, 660});

    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Banca :"), this));
    m_CBBanca = new QComboBox(this);
    m_CBBanca->setObjectName(QStringLiteral("CBBanca"));
    // As wide as the longest bank name, from 20 characters up to 45.
    m_CBBanca->setMinimumContentsLength(20);
    m_CBBanca->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // About 45 average characters, plus 40 pixels for the frame and the arrow.
    m_CBBanca->setMaximumWidth(m_CBBanca->fontMetrics().averageCharWidth() * 45 + 40);
    // Filled before currentIndexChanged is connected below: the first bank becomes current here,
    // and rebuild would need the grid, which does not exist yet.
    m_CBBanca->addItems(DM->Names->banks());
    top->addWidget(m_CBBanca);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("File :"), this));
    m_EFile = new QLineEdit(this);
    m_EFile->setObjectName(QStringLiteral("EFile"));
    m_EFile->setReadOnly(true);
    top->addWidget(m_EFile, 1);
    m_BSfoglia = button(QStringLiteral("&Sfoglia..."), QStringLiteral("BSfoglia"), this);
    top->addWidget(m_BSfoglia);
    // A file with the movements of several accounts: the user says which is the bank's.
    m_contoLabel = new QLabel(QStringLiteral("C&onto :"), this);
    m_CBConto = new QComboBox(this);
    m_CBConto->setObjectName(QStringLiteral("CBConto"));
    // Shown while the current index is -1, the state accountPending looks for when there are
    // several accounts.
    m_CBConto->setPlaceholderText(QStringLiteral("scegliere il conto"));
    m_CBConto->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The buddy makes the label's Alt+O shortcut move the focus to the box.
    m_contoLabel->setBuddy(m_CBConto);
    top->addWidget(m_contoLabel);
    top->addWidget(m_CBConto);
    // Both stay hidden until fillAccounts finds more than one account.
    m_contoLabel->hide();
    m_CBConto->hide();
    outer->addLayout(top);

    outer->addWidget(buildCsvBox());

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("importGrid"));
    // Set before the connections below: selectionModel() belongs to the model the view has at that
    // moment, and another setModel would replace it and leave currentRowChanged connected to the
    // old one.
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    m_grid->setWordWrap(false);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_grid->setItemDelegateForColumn(ImportRowsModel::ColCategoria,
                                     new NameListDelegate(DM->Names->categories(), this));
    m_grid->setItemDelegateForColumn(ImportRowsModel::ColControparte,
                                     new NameListDelegate(DM->Names->contacts(), this));
    outer->addWidget(m_grid, 1);

    // The current row's text, its beginning when it is long; the rest on demand.
    m_detail = new QPlainTextEdit(this);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detail->setReadOnly(true);
    m_detail->setMaximumHeight(fontMetrics().height() * 4 + 12);
    outer->addWidget(m_detail);
    auto *more = new QHBoxLayout;
    m_detailNote = new QLabel(this);
    m_detailNote->setObjectName(QStringLiteral("detailNote"));
    m_BMostraAltro = button(QStringLiteral("Mostra &altro"), QStringLiteral("BMostraAltro"), this);
    m_BCopiaTesto =
        button(QStringLiteral("Copia testo intero"), QStringLiteral("BCopiaTesto"), this);
    more->addWidget(m_detailNote, 1);
    more->addWidget(m_BMostraAltro);
    more->addWidget(m_BCopiaTesto);
    outer->addLayout(more);
    // fillDetail shows these three only for a text longer than kDetailChars.
    for (QWidget *w : {static_cast<QWidget *>(m_detailNote), static_cast<QWidget *>(m_BMostraAltro),
                       static_cast<QWidget *>(m_BCopiaTesto)})
        w->hide();

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);
    outer->addWidget(m_summary);
    m_notes = new QLabel(this);
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setWordWrap(true);
    m_notes->setStyleSheet(QStringLiteral("QLabel { color: #a05000; }"));
    m_notes->hide();
    outer->addWidget(m_notes);

    auto *buttons = new QHBoxLayout;
    m_BImporta = button(QStringLiteral("&Importa"), QStringLiteral("BImporta"), this);
    m_BAnnullaImportazione = button(QStringLiteral("Annulla importazione"),
                                    QStringLiteral("BAnnullaImportazione"), this);
    m_BChiudi = button(QStringLiteral("&Chiudi"), QStringLiteral("BChiudi"), this);
    buttons->addWidget(m_BImporta);
    buttons->addWidget(m_BAnnullaImportazione);
    buttons->addStretch();
    buttons->addWidget(m_BChiudi);
    outer->addLayout(buttons);

    connect(m_BSfoglia, &QPushButton::clicked, this, &TFImportaEstratto::BSfogliaClick);
    // fillAccounts clears and refills this box, which moves its index; without the test rebuild
    // would run on a half-filled list.
    connect(m_CBConto, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            rebuild();
    });
    connect(m_BImporta, &QPushButton::clicked, this, &TFImportaEstratto::BImportaClick);
    connect(m_BAnnullaImportazione, &QPushButton::clicked, this,
            &TFImportaEstratto::BAnnullaImportazioneClick);
    connect(m_BChiudi, &QPushButton::clicked, this, &QDialog::reject);
    // A different bank needs new rows but not a new read: rebuild starts from the movements
    // already in m_read, and the CSV boxes keep their layout. The undo button follows because the
    // last import is looked up by bank.
    connect(m_CBBanca, &QComboBox::currentIndexChanged, this, [this] {
        rebuild();
        updateUndo();
    });
    // The count may run past the end of the text; fillDetail cuts it to the real length.
    connect(m_BMostraAltro, &QPushButton::clicked, this, [this] {
        m_detailShown += kDetailStep;
        fillDetail();
    });
    // Copies the whole text of the row, not the part shown in the panel. The row is tested because
    // it is -1 when nothing is current.
    connect(m_BCopiaTesto, &QPushButton::clicked, this, [this] {
        if (m_detailRow >= 0 && m_detailRow < m_preview.size())
            QGuiApplication::clipboard()->setText(m_preview.row(m_detailRow).movement.text);
    });
    connect(m_model, &ImportRowsModel::ticksChanged, this, &TFImportaEstratto::updateSummary);
    // An invalid current index has row -1, which showDetail takes as "no row" and answers by
    // clearing the panel.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { showDetail(current.row()); });

    QHeaderView *h = m_grid->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    // This column takes the width the others leave, so fitColumns sets no width for it.
    h->setSectionResizeMode(ImportRowsModel::ColTesto, QHeaderView::Stretch);
    fitColumns();
    // No signal has arrived yet, so the first texts and the state of the buttons are set by hand.
    updateSummary();
    updateUndo();
}

TFImportaEstratto::~TFImportaEstratto() = default;

// Builds the CSV boxes, gives them their choices and connects them last, so that filling them here
// causes no read. The constructor calls it once; csvOptions and setCsvOptions need the boxes it
// creates.
QWidget *TFImportaEstratto::buildCsvBox()
{
    m_csvBox = new QGroupBox(QStringLiteral("Formato CSV"), this);
    m_csvBox->setObjectName(QStringLiteral("csvBox"));
    auto *g = new QGridLayout(m_csvBox);
    auto label = [this](const QString &text) { return new QLabel(text, m_csvBox); };
    m_separator = new QComboBox(m_csvBox);
    m_separator->setObjectName(QStringLiteral("separator"));
    // The item's data holds the separator itself and the caption is only for the eye: csvOptions
    // takes the data's first character and setCsvOptions searches by it.
    m_separator->addItem(QStringLiteral("Punto e virgola ;"), QStringLiteral(";"));
    m_separator->addItem(QStringLiteral("Virgola ,"), QStringLiteral(","));
    m_separator->addItem(QStringLiteral("Tabulazione"), QStringLiteral("\t"));
    m_separator->addItem(QStringLiteral("Barra |"), QStringLiteral("|"));
    m_decimal = new QComboBox(m_csvBox);
    m_decimal->setObjectName(QStringLiteral("decimal"));
    // The order counts: setCsvOptions selects the comma as index 0 and the point as index 1.
    m_decimal->addItem(QStringLiteral("Virgola (1.234,56)"), QStringLiteral(","));
    m_decimal->addItem(QStringLiteral("Punto (1,234.56)"), QStringLiteral("."));
    m_dateFormat = new QComboBox(m_csvBox);
    m_dateFormat->setObjectName(QStringLiteral("dateFormat"));
    // Editable also lets setCsvOptions show a format outside the list, since setCurrentText on a
    // fixed list would ignore it.
    m_dateFormat->setEditable(true);
    m_dateFormat->addItems(kDateFormats);
    m_encoding = new QComboBox(m_csvBox);
    m_encoding->setObjectName(QStringLiteral("encoding"));
    // Index 0 is UTF-8 and index 1 Windows-1252; csvOptions and setCsvOptions both rely on these
    // positions.
    m_encoding->addItem(QStringLiteral("UTF-8"));
    m_encoding->addItem(QStringLiteral("Windows-1252"));
    m_skipRows = new QSpinBox(m_csvBox);
    m_skipRows->setObjectName(QStringLiteral("skipRows"));
    m_skipRows->setRange(0, 999);
    const QString feminine = QStringLiteral("nessuna");
    const QString masculine = QStringLiteral("nessuno");
    m_dateColumn = columnBox(QStringLiteral("dateColumn"), feminine, m_csvBox);
    m_textColumn = columnBox(QStringLiteral("textColumn"), masculine, m_csvBox);
    m_amountColumn = columnBox(QStringLiteral("amountColumn"), masculine, m_csvBox);
    m_dareColumn = columnBox(QStringLiteral("dareColumn"), masculine, m_csvBox);
    m_avereColumn = columnBox(QStringLiteral("avereColumn"), masculine, m_csvBox);
    m_currencyColumn = columnBox(QStringLiteral("currencyColumn"), feminine, m_csvBox);
    m_signColumn = columnBox(QStringLiteral("signColumn"), masculine, m_csvBox);
    m_signColumn->setToolTip(QStringLiteral("La colonna che dice se l'importo è un'uscita o "
                                            "un'entrata (D/C, Dare/Avere)"));

    g->addWidget(label(QStringLiteral("Separatore :")), 0, 0);
    g->addWidget(m_separator, 0, 1);
    g->addWidget(label(QStringLiteral("Decimali :")), 0, 2);
    g->addWidget(m_decimal, 0, 3);
    g->addWidget(label(QStringLiteral("Formato data :")), 0, 4);
    g->addWidget(m_dateFormat, 0, 5);
    g->addWidget(label(QStringLiteral("Codifica :")), 0, 6);
    g->addWidget(m_encoding, 0, 7);
    g->addWidget(label(QStringLiteral("Righe di intestazione :")), 0, 8);
    g->addWidget(m_skipRows, 0, 9);
    g->addWidget(label(QStringLiteral("Colonne:  Data :")), 1, 0);
    g->addWidget(m_dateColumn, 1, 1);
    g->addWidget(label(QStringLiteral("Testo :")), 1, 2);
    g->addWidget(m_textColumn, 1, 3);
    g->addWidget(label(QStringLiteral("Importo :")), 1, 4);
    g->addWidget(m_amountColumn, 1, 5);
    g->addWidget(label(QStringLiteral("Dare :")), 1, 6);
    g->addWidget(m_dareColumn, 1, 7);
    g->addWidget(label(QStringLiteral("Avere :")), 1, 8);
    g->addWidget(m_avereColumn, 1, 9);
    g->addWidget(label(QStringLiteral("Segno D/C :")), 2, 0);
    g->addWidget(m_signColumn, 2, 1);
    g->addWidget(label(QStringLiteral("Divisa :")), 2, 2);
    g->addWidget(m_currencyColumn, 2, 3);
    // Column 10 is empty and takes the spare width, so the boxes in columns 0 to 9 stay together
    // on the left.
    g->setColumnStretch(10, 1);

    // Every box leads to a full new read of the file, since the layout decides how each line is
    // split and understood. While setCsvOptions fills the boxes the reads are held back.
    auto changed = [this] {
        if (!m_filling)
            readFile();
    };
    for (QComboBox *c : {m_separator, m_decimal, m_encoding})
        connect(c, &QComboBox::currentIndexChanged, this, changed);
    // The text signal, not the index one, because a typed format does not have to match an item.
    // The file is therefore read again while the user types, also with a format still incomplete.
    connect(m_dateFormat, &QComboBox::currentTextChanged, this, changed);
    for (QSpinBox *s : {m_skipRows, m_dateColumn, m_textColumn, m_amountColumn, m_dareColumn,
                        m_avereColumn, m_signColumn, m_currencyColumn})
        connect(s, &QSpinBox::valueChanged, this, changed);
    // openFile shows it when the detected format is CSV.
    m_csvBox->hide();
    return m_csvBox;
}

// Collects the layout from the boxes. at(0) needs a non-empty string: both boxes have an item
// selected from the start, setCsvOptions never sets index -1, and each item's data is one
// character.
CsvOptions TFImportaEstratto::csvOptions() const
{
    CsvOptions o;
    o.separator = m_separator->currentData().toString().at(0);
    o.decimal = m_decimal->currentData().toString().at(0);
    // The field can be typed in, so spaces around the format are dropped.
    o.dateFormat = m_dateFormat->currentText().trimmed();
    o.encoding = m_encoding->currentIndex() == 1 ? CsvOptions::Encoding::Windows1252
                                                 : CsvOptions::Encoding::Utf8;
    o.skipRows = m_skipRows->value();
    o.dateColumn = m_dateColumn->value();
    o.textColumn = m_textColumn->value();
    o.amountColumn = m_amountColumn->value();
    o.dareColumn = m_dareColumn->value();
    o.avereColumn = m_avereColumn->value();
    o.signColumn = m_signColumn->value();
    o.currencyColumn = m_currencyColumn->value();
    return o;
}

// Puts a layout into the boxes and then reads the file once. Values outside a spin box's range are
// brought to its limit: a column of 120 becomes 99, so csvOptions can return something other than
// what was given.
void TFImportaEstratto::setCsvOptions(const CsvOptions &o)
{
    {
        // The inner block ends the rollback before readFile. Without the guard each box that
        // changed would read the file with a layout part old and part new.
        const QScopedValueRollback<bool> filling(m_filling, true);
        const int sep = m_separator->findData(QString(o.separator));
        // A separator that is not in the list falls back to the semicolon: for ':' findData gives
        // -1, index 0 is selected and csvOptions then returns ';'.
        m_separator->setCurrentIndex(sep < 0 ? 0 : sep);
        m_decimal->setCurrentIndex(o.decimal == QLatin1Char('.') ? 1 : 0);
        m_dateFormat->setCurrentText(o.dateFormat);
        m_encoding->setCurrentIndex(o.encoding == CsvOptions::Encoding::Windows1252 ? 1 : 0);
        m_skipRows->setValue(o.skipRows);
        m_dateColumn->setValue(o.dateColumn);
        m_textColumn->setValue(o.textColumn);
        m_amountColumn->setValue(o.amountColumn);
        m_dareColumn->setValue(o.dareColumn);
        m_avereColumn->setValue(o.avereColumn);
        m_signColumn->setValue(o.signColumn);
        m_currencyColumn->setValue(o.currencyColumn);
    }
    // With another format open, or with none, the boxes are only filled.
    if (m_format == QLatin1String("CSV"))
        readFile();
}

// The dialog starts in the folder of the last file opened. An empty path means the user cancelled,
// and the window stays as it was.
void TFImportaEstratto::BSfogliaClick()
{
    const QString dir = m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
    const QString path = DM->dialogs().openFileName(
        QStringLiteral("Estratto Conto"), dir,
        QStringLiteral(
            "Estratti conto (*.xml *.XML *.ofx *.OFX *.qfx *.qif *.QIF *.csv *.CSV *.txt);;"
            "Tutti i file (*)"));
    if (!path.isEmpty())
        openFile(path);
}

// Makes `path` the current file, finds its format and reads it. The bank must be chosen first,
// because the CSV layout is looked up by bank and the preview is built for it. That test comes
// before any member changes, so a refusal leaves the previous file in place.
void TFImportaEstratto::openFile(const QString &path)
{
    if (m_CBBanca->currentText().isEmpty()) {
        DM->Notifica(QStringLiteral("Scegliere la banca dell'estratto conto (le banche si "
                                    "inseriscono in \"Elenco Banche\")."));
        return;
    }
    m_path = path;
    m_EFile->setText(QDir::toNativeSeparators(path));
    QString error;
    // Set before setCsvOptions is called below, which reads the file only if m_format is already
    // "CSV".
    m_format = StatementFiles::detect(path, &error);
    m_csvBox->setVisible(m_format == QLatin1String("CSV"));
    if (m_format.isEmpty()) {
        // The movements of the previous file are dropped, and the error is put in m_read so that
        // updateSummary can show it after the message is closed.
        m_read = StatementRead();
        m_read.error = error;
        fillAccounts();
        rebuild();
        DM->Notifica(error);
        return;
    }
    if (m_format == QLatin1String("CSV")) {
        // The layout is sought in three steps: the one kept for this bank, then a guess from the
        // file's content, then the defaults of CsvOptions when the file cannot be opened.
        std::optional<CsvOptions> kept;
        // A database error here is not reported; it counts as no kept layout and the guess takes
        // over.
        try {
            kept = StatementImport::csvOptions(*DM, m_CBBanca->currentText());
        } catch (const DbError &) {
        }
        if (!kept) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                kept = CsvOptions::guess(f.readAll());
        }
        // This also reads the file, so the CSV branch has no readFile of its own.
        setCsvOptions(kept.value_or(CsvOptions()));
    } else {
        readFile();
    }
    // One message at most: a failed read comes first, and the account is asked for only when the
    // read went well.
    if (!m_read.ok())
        DM->Notifica(m_read.error);
    else if (accountPending())
        DM->Notifica(accountQuestion());
}

// True when the user still has to say which account is the bank's. The box has items only when the
// file has several accounts, so a file with one account never waits.
bool TFImportaEstratto::accountPending() const
{
    return m_read.ok() && m_CBConto->count() > 1 && m_CBConto->currentIndex() < 0;
}

QString TFImportaEstratto::accountQuestion() const
{
    // The bank's name is put in last, so a "%1" inside the name is left as it is.
    return QStringLiteral("Il file contiene i movimenti di %1 conti: scegliere in \"Conto :\" "
                          "quello della banca \"%2\".")
        .arg(m_CBConto->count())
        .arg(m_CBBanca->currentText());
}

// Refills the account box after a read and keeps the earlier choice if the new read still has it.
// With "B" chosen, the accounts A, B give index 1; the accounts A, C give -1 and the question is
// asked again.
void TFImportaEstratto::fillAccounts()
{
    const QStringList accounts = m_read.accounts();
    // Taken before clear(), which empties the current text.
    const QString chosen = m_CBConto->currentText();
    {
        const QScopedValueRollback<bool> filling(m_filling, true);
        m_CBConto->clear();
        if (accounts.size() > 1) {
            m_CBConto->addItems(accounts);
            // Set explicitly, -1 included, so the first account is never taken for the user's
            // answer.
            m_CBConto->setCurrentIndex(int(accounts.indexOf(chosen)));
        }
    }
    m_contoLabel->setVisible(accounts.size() > 1);
    m_CBConto->setVisible(accounts.size() > 1);
}

StatementRead TFImportaEstratto::chosenMovements() const
{
    // The box is empty for a file with one account or none, and then nothing is filtered.
    if (m_CBConto->count() <= 1)
        return m_read;
    // A copy with only the movements replaced, so the other fields of the read go along with the
    // filtered list.
    StatementRead r = m_read;
    const QString account = m_CBConto->currentText();
    r.movements.clear();
    if (m_CBConto->currentIndex() >= 0)
        for (const StatementMovement &m : m_read.movements)
            if (m.account == account)
                r.movements << m;
    return r;
}

// The accounts are filled before rebuild, which filters by the account selected in the box. The
// options are passed for every format. Override cursors are stacked in Qt, so each set needs its
// own restore.
void TFImportaEstratto::readFile()
{
    if (m_path.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_read = StatementFiles::read(m_path, csvOptions());
    fillAccounts();
    rebuild();
    QApplication::restoreOverrideCursor();
}

// Builds the preview from m_read without touching the file, then adds the settling proposals. It
// serves a change of bank or account, the end of a read and an undone import.
void TFImportaEstratto::rebuild()
{
    try {
        m_preview.build(m_CBBanca->currentText(), m_path, chosenMovements());
        StatementSettling::propose(m_preview);
    } catch (const DbError &e) {
        // If either step fails, the preview is built again from an empty read, so no rows without
        // their proposals stay on screen to be imported. m_read is kept, and choosing the bank or
        // account again can retry.
        m_preview.build(m_CBBanca->currentText(), m_path, StatementRead());
        DM->Notifica(e.message());
    }
    m_model->reload();
    fitColumns();
    // The index is taken after the reload, when the model knows the new rows. A change of current
    // row fills the panel through its signal; an empty preview has no row to select, so the panel
    // is cleared directly.
    if (m_preview.size() > 0)
        m_grid->setCurrentIndex(m_model->index(0, ImportRowsModel::ColTesto));
    else
        showDetail(-1);
}

void TFImportaEstratto::fitColumns()
{
    // The amount columns as wide as their largest amount, every digit whole.
    qint64 largest = 100000; // "€ 1.000,00" at least
    // Compared without the sign, so an outgoing amount of -12345678 cents counts as 12345678 and
    // the column is measured on 123456.78.
    for (const ImportRow &r : m_preview.rows())
        largest = qMax(largest, r.movement.cents < 0 ? -r.movement.cents : r.movement.cents);
    const QFontMetrics fm = m_grid->fontMetrics();
    const int money = fm.horizontalAdvance(Formats::money(double(largest) / 100.0)) + 18;
    // The amount columns are never narrower than this heading, even when all amounts are small.
    const int headers = fm.horizontalAdvance(QStringLiteral("Entrate Banca")) + 18;
    m_grid->setColumnWidth(ImportRowsModel::ColTick, 26);
    m_grid->setColumnWidth(ImportRowsModel::ColData,
                           fm.horizontalAdvance(QStringLiteral("00/00/0000")) + 18);
    m_grid->setColumnWidth(ImportRowsModel::ColEntrate, qMax(money, headers));
    m_grid->setColumnWidth(ImportRowsModel::ColUscite, qMax(money, headers));
    // The proposals and the state as wide as their texts and headings, up to a limit
    // (the panel under the grid shows the current row's whole); the bank's text
    // stretches over what they leave.
    const int room = m_grid->viewport()->width() > 100 ? m_grid->viewport()->width() : width() - 40;
    // Headings are measured with the header's own font, which can differ from that of the cells.
    const QFontMetrics titles = m_grid->horizontalHeader()->fontMetrics();
    // The widest of the heading and the column's cell texts, plus 18 pixels of margin, cut at
    // `limit`. With a limit of 150, a widest text of 100 gives 118 and one of 300 gives 150. It
    // goes through all the rows, so its cost grows with the statement.
    const auto fromTexts = [&](int column, int limit) {
        int w = titles.horizontalAdvance(
            m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        for (int row = 0; row < m_model->rowCount(); ++row)
            w = qMax(w, fm.horizontalAdvance(m_model->index(row, column).data().toString()));
        return qMin(w + 18, limit);
    };
    // The tick column, the date and the two amount columns, which do not shrink.
    const int fixed = 26 + m_grid->columnWidth(ImportRowsModel::ColData) + 2 * qMax(money, headers);
    // A quarter of the room at most, but the limit never falls under 120: a room of 1140 allows
    // 285, one of 400 allows 120.
    const int state = fromTexts(ImportRowsModel::ColStato, qMax(120, room / 4));
    int proposals[] = {fromTexts(ImportRowsModel::ColOperazione, 220),
                       fromTexts(ImportRowsModel::ColCategoria, 150),
                       fromTexts(ImportRowsModel::ColControparte, 170)};
    // On a small screen the proposals give way before the bank's text goes below 180.
    const int spare = room - fixed - state - 180;
    const int wanted = proposals[0] + proposals[1] + proposals[2];
    // The three are reduced in proportion: with 300 to spare and 500 wanted, a width of 220
    // becomes 220 * 300 / 500 = 132. A negative spare counts as 0. The heading's width is the
    // floor and wins over the share, so on a very narrow window the bank's text can still go below
    // 180. Testing `wanted` avoids a division by zero.
    if (spare < wanted && wanted > 0)
        for (int &w : proposals)
            w = qMax(titles.horizontalAdvance(QStringLiteral("Controparte")) + 18,
                     w * qMax(0, spare) / wanted);
    m_grid->setColumnWidth(ImportRowsModel::ColOperazione, proposals[0]);
    m_grid->setColumnWidth(ImportRowsModel::ColCategoria, proposals[1]);
    m_grid->setColumnWidth(ImportRowsModel::ColControparte, proposals[2]);
    m_grid->setColumnWidth(ImportRowsModel::ColStato, state);
}

// Each new row starts again from kDetailChars, so an expansion asked for one long text does not
// carry over to the next.
void TFImportaEstratto::showDetail(int row)
{
    m_detailRow = row;
    m_detailShown = kDetailChars;
    fillDetail();
}

// Draws the panel from m_detailRow and m_detailShown. For a text of 60000 characters it shows
// 4000, then 54000, and at the third step 104000 is cut to 60000 and the button is disabled.
void TFImportaEstratto::fillDetail()
{
    const int row = m_detailRow;
    const qsizetype whole =
        row >= 0 && row < m_preview.size() ? m_preview.row(row).movement.text.size() : 0;
    // Judged on the whole length, not on what is shown, so the note and the copy button remain
    // after the text has been opened to its end.
    const bool longText = whole > kDetailChars;
    m_detailNote->setVisible(longText);
    m_BMostraAltro->setVisible(longText);
    m_BCopiaTesto->setVisible(longText);
    // The row can be -1 or lie beyond a preview that has become shorter.
    if (row < 0 || row >= m_preview.size()) {
        m_detail->clear();
        return;
    }
    const ImportRow &r = m_preview.row(row);
    const qsizetype shown = qMin(whole, m_detailShown);
    QString text = r.movement.text.left(shown);
    if (shown < whole)
        text += QChar(0x2026);
    // Added after the cut and on a line of its own, so the row's state can be read even when the
    // bank's text is incomplete.
    const QString state = StatementText::shortened(m_model->stateText(row), 1000);
    if (!state.isEmpty())
        text += QStringLiteral("\n[") + state + QLatin1Char(']');
    m_detail->setPlainText(text);
    m_BMostraAltro->setEnabled(shown < whole);
    // The Italian locale groups the thousands, 54000 as "54.000". The count covers the bank's text
    // only, without the ellipsis and the state.
    m_detailNote->setText(QStringLiteral("Testo di %1 caratteri: ne sono mostrati %2.")
                              .arg(QLocale(QLocale::Italian).toString(qlonglong(whole)),
                                   QLocale(QLocale::Italian).toString(qlonglong(shown))));
}

QString TFImportaEstratto::summaryText() const
{
    return m_summary->text();
}

// Shows one of three things, in order of urgency: the read error, the question about the account,
// or the counts. It then brings the notes and the import button in line with the preview.
void TFImportaEstratto::updateSummary()
{
    if (!m_read.ok()) {
        m_summary->setText(StatementText::shortened(m_read.error, 2000));
        m_summary->setStyleSheet(QStringLiteral("QLabel { color: #c00000; }"));
    } else if (accountPending()) {
        m_summary->setText(accountQuestion());
        m_summary->setStyleSheet(QStringLiteral("QLabel { color: #c00000; }"));
    } else {
        // Clears the red left by an earlier error or question.
        m_summary->setStyleSheet(QString());
        m_summary->setText(
            m_path.isEmpty()
                ? QStringLiteral("Scegliere la banca e il file dell'estratto conto (CAMT.053, "
                                 "OFX, QIF o CSV).")
                : QStringLiteral("%1: %2 movimenti, %3 da importare, %4 già presenti, %5 "
                                 "illeggibili.")
                      .arg(m_format)
                      .arg(m_preview.size())
                      .arg(m_preview.tickedCount())
                      .arg(m_preview.presentCount())
                      .arg(m_preview.unreadableCount()));
        // Added only when there are some, since these rows need a decision from the user.
        if (m_preview.probableCount() > 0)
            m_summary->setText(
                m_summary->text() +
                QStringLiteral(" %1 probabili doppioni di scritture inserite a mano, non "
                               "spuntati: spuntarli se sono movimenti nuovi.")
                    .arg(m_preview.probableCount()));
    }
    const QStringList replaced = m_preview.replacedCharacters();
    m_notes->setVisible(!replaced.isEmpty());
    m_notes->setText(StatementText::shortened(
        QStringLiteral("Caratteri che l'archivio non può contenere, sostituiti: ") +
            replaced.join(QStringLiteral(", ")),
        2000));
    // While an account is still to be chosen the preview is built from no movements, so nothing is
    // ticked and the import stays disabled.
    m_BImporta->setEnabled(m_preview.tickedCount() > 0);
}

// A database error counts as nothing to take back and gives no message, since this also runs at
// each change of bank. The click on the button asks again and reports the error.
void TFImportaEstratto::updateUndo()
{
    bool any = false;
    try {
        any = StatementImport::lastImport(*DM, m_CBBanca->currentText()).has_value();
    } catch (const DbError &) {
    }
    m_BAnnullaImportazione->setEnabled(any);
}

// Writes the ticked rows, then marks them in the preview instead of building it again. A failure
// comes back in result.error and ends the method before m_changed is set or the rows are marked as
// written.
void TFImportaEstratto::BImportaClick()
{
    // A category being typed in the grid reaches its row when its editor loses the focus.
    m_BImporta->setFocus();
    std::optional<CsvOptions> csv;
    // Left empty for the other formats, which have no layout to hand over.
    if (m_format == QLatin1String("CSV"))
        csv = csvOptions();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const StatementImport::Result result =
        StatementImport::write(*DM, m_preview, csv, StatementSettling::step());
    // Restored before any message opens, so the user does not answer a dialog under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    // The schedule reads the due dates it settled.
    DueDatePayments::readAfresh(*DM);
    if (!result.error.isEmpty()) {
        DM->Notifica(result.error);
        return;
    }
    m_changed = true;
    // Written, the rows are the journal's now: no need to read it all again.
    m_preview.markWritten();
    // markWritten changes the preview behind the model's back, so the grid has to be told.
    m_model->reload();
    if (m_preview.size() > 0)
        m_grid->setCurrentIndex(m_model->index(0, ImportRowsModel::ColTesto));
    // The import just written is now the one that can be taken back.
    updateUndo();
    DM->dialogs().message(
        kTitle, QStringLiteral("Importazione completata: %1 movimenti importati, %2 scartati.")
                    .arg(result.imported)
                    .arg(result.skipped));
}

// Looks up the bank's last import, asks for confirmation with its date, file and number of
// movements, and removes it. The lookup is made again here rather than trusting the button's
// state, which dates from the last updateUndo.
void TFImportaEstratto::BAnnullaImportazioneClick()
{
    std::optional<StatementImport::Summary> last;
    try {
        last = StatementImport::lastImport(*DM, m_CBBanca->currentText());
    } catch (const DbError &e) {
        DM->Notifica(e.message());
        return;
    }
    if (!last) {
        DM->Notifica(QStringLiteral("Non ci sono importazioni da annullare per la banca \"%1\".")
                         .arg(m_CBBanca->currentText()));
        return;
    }
    if (!DM->Conferma(
            QStringLiteral("Annullare l'importazione del %1 dal file \"%2\" (%3 "
                           "movimenti)?")
                .arg(last->when.toString(QStringLiteral("dd/MM/yyyy hh:mm")), last->fileName)
                .arg(last->entries)))
        return;
    // The due dates its entries settled are open again.
    const QString error = StatementImport::undo(*DM, last->id, [](RecordWrite &write, int entry) {
        // Uses the RecordWrite that undo passes in, so reopening the due date goes through the
        // same write as the removal of the entry.
        DueDatePayments(*DM, write).entryRemoved(entry);
    });
    // Done before the error is examined, as after an import, so the schedule is read again
    // whatever the outcome.
    DueDatePayments::readAfresh(*DM);
    if (!error.isEmpty()) {
        DM->Notifica(error);
        return;
    }
    m_changed = true;
    // After an undo the rows are built again from m_read, because entries that counted as already
    // present may be gone. The file itself is not read.
    rebuild();
    updateUndo();
    // The count comes from `last`, read before the undo.
    DM->dialogs().message(
        kTitle, QStringLiteral("Importazione annullata: %1 movimenti eliminati dalla Prima Nota.")
                    .arg(last->entries));
}
