#pragma once

#include "statements/csvoptions.h"
#include "statements/importpreview.h"
#include "statements/statementmovement.h"

#include <QDialog>

class ImportRowsModel;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;

// "Importazione Estratto Conto": the bank and the statement file, the CSV layout
// when the file is a CSV, and the preview of every movement with what will be
// written; "&Importa" writes the ticked rows as journal entries, "Annulla
// importazione" takes the bank's last import back.
class TFImportaEstratto final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFImportaEstratto)
public:
    // What the panel under the grid shows of a text at first, and how much more
    // each "Mostra altro" adds: a text is laid out whole, and a statement's line may
    // be megabytes long.
    static constexpr qsizetype kDetailChars = 4000;
    static constexpr qsizetype kDetailStep = 50000;

    explicit TFImportaEstratto(QWidget *parent = nullptr);
    ~TFImportaEstratto() override;

    const ImportPreview &preview() const { return m_preview; }
    // Reads the file for the chosen bank; what "&Sfoglia..." does once a file is picked.
    void openFile(const QString &path);
    // The CSV layout the boxes show.
    CsvOptions csvOptions() const;
    void setCsvOptions(const CsvOptions &options);
    QString summaryText() const;
    // Whether anything was written or taken back while the window was open.
    bool changedJournal() const { return m_changed; }

public slots:
    void BSfogliaClick();
    void BImportaClick();
    void BAnnullaImportazioneClick();

private:
    QWidget *buildCsvBox();
    // Reads the file again with the boxes' layout and builds the rows.
    void readFile();
    void rebuild();
    void updateSummary();
    void updateUndo();
    void fitColumns();
    // The accounts of the file in the account box, shown when there are several.
    void fillAccounts();
    // The movements of the file of the chosen account; none while the file has
    // several accounts and none is chosen.
    StatementRead chosenMovements() const;
    bool accountPending() const;
    QString accountQuestion() const;
    void showDetail(int row);
    // The current row's text up to `shown` characters.
    void fillDetail();

    ImportPreview m_preview;
    ImportRowsModel *m_model;
    StatementRead m_read;
    QString m_path;
    QString m_format;
    bool m_filling = false;
    bool m_changed = false;
    int m_detailRow = -1;
    qsizetype m_detailShown = 0;

    QComboBox *m_CBBanca;
    QLineEdit *m_EFile;
    QPushButton *m_BSfoglia;
    QLabel *m_contoLabel;
    QComboBox *m_CBConto;
    QGroupBox *m_csvBox;
    QComboBox *m_separator;
    QComboBox *m_decimal;
    QComboBox *m_dateFormat;
    QComboBox *m_encoding;
    QSpinBox *m_skipRows;
    QSpinBox *m_dateColumn;
    QSpinBox *m_textColumn;
    QSpinBox *m_amountColumn;
    QSpinBox *m_dareColumn;
    QSpinBox *m_avereColumn;
    QSpinBox *m_signColumn;
    QSpinBox *m_currencyColumn;
    QTableView *m_grid;
    QPlainTextEdit *m_detail;
    QLabel *m_detailNote;
    QPushButton *m_BMostraAltro;
    QPushButton *m_BCopiaTesto;
    QLabel *m_summary;
    QLabel *m_notes;
    QPushButton *m_BImporta;
    QPushButton *m_BAnnullaImportazione;
    QPushButton *m_BChiudi;
};
