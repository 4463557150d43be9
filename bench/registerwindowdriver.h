#pragma once

// The journal register window of the benchmarks, driven as the user drives it on the
// offscreen platform: its month and year, a typed period, its buttons and the entry
// editor they open, scripted through the editor's own boxes and F10.

#include "benchsupport.h"
#include "journal/tfelencopnota.h"
#include "journalcore/registerfilter.h"
#include "store/query.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/scripteddialogs.h"
#include "widgets/datebox.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace RegisterBench {

// One step of the user's, with everything the window does after it (layout, paint).
template <typename Step> double timed(Step &&step)
{
    QElapsedTimer t;
    t.start();
    step();
    QCoreApplication::processEvents();
    return BenchSupport::msSince(t);
}

// The baseline of a write: the same statement alone, committed, in a transaction of
// its own.
inline BenchSupport::Cost plainWriteCost(TDM &dm, const QString &sql, const QVariantList &params)
{
    return BenchSupport::costOf([&] {
        Query::run(*dm.TSGenerico, sql, params);
        dm.TSGenerico->commit();
    });
}
inline double plainWrite(TDM &dm, const QString &sql, const QVariantList &params)
{
    return plainWriteCost(dm, sql, params).wallMs;
}

// The baseline of a first refresh: the rows read with one plain statement and the
// three openings by plain SUM statements over the earlier entries.
inline double plainFirstRefresh(TDM &dm, const RegisterFilter &f, int *rows)
{
    QElapsedTimer t;
    t.start();
    for (const RegisterFilter::Opening o :
         {RegisterFilter::Opening::Cash, RegisterFilter::Opening::Bank,
          RegisterFilter::Opening::OffCash}) {
        const RegisterFilter::Condition st = f.openingStatement(o);
        Query q(*dm.TSGenerico, st.sql);
        q.bindAll(st.params);
        q.execute();
        q.next();
    }
    BenchSupport::fetchJournal(dm, f, rows);
    return BenchSupport::msSince(t);
}

// The baseline of the editor's opening: the plain statements it needs, the next ID
// and the names of its three lists, every value read.
inline double plainEditorStatements(TDM &dm)
{
    QElapsedTimer t;
    t.start();
    Query::scalar(*dm.TSGenerico, QStringLiteral("SELECT MAX(ID) FROM TPNOTA"));
    for (const char *sql :
         {"SELECT DENOMINAZIONE FROM TRUBRICA ORDER BY DENOMINAZIONE", "SELECT BANCA FROM TBANCHE",
          "SELECT DESCRIZIONE FROM TDESCRIZIONI ORDER BY DESCRIZIONE"}) {
        Query q(*dm.TSGenerico, QLatin1String(sql));
        q.execute();
        while (q.next())
            q.value(0);
    }
    return BenchSupport::msSince(t);
}

struct Window
{
    std::unique_ptr<TFElencoPNota> w = std::make_unique<TFElencoPNota>();
    QComboBox *month = w->findChild<QComboBox *>(QStringLiteral("monthBox"));
    QSpinBox *year = w->findChild<QSpinBox *>(QStringLiteral("yearBox"));
    DateBox *from = w->findChild<DateBox *>(QStringLiteral("fromBox"));
    DateBox *to = w->findChild<DateBox *>(QStringLiteral("toBox"));
    QTableView *grid = w->findChild<QTableView *>(QStringLiteral("registerGrid"));

    // Shown on today's month, as the main window opens it.
    double open()
    {
        w->resize(1200, 700);
        return timed([&] { w->show(); });
    }
    void chooseMonth(int m, int y)
    {
        year->setValue(y);
        month->setCurrentIndex(m);
    }
    int rows() const { return grid->model()->rowCount(); }
    // A free period, typed: "Al :", then "Dal :", whose last digit completes the date
    // and starts the refresh that is timed.
    double typePeriod(const QDate &first, const QDate &last)
    {
        to->setFocus();
        to->selectAll();
        QTest::keyClicks(to, last.toString(QStringLiteral("ddMMyyyy")));
        from->setFocus();
        from->selectAll();
        const QString digits = first.toString(QStringLiteral("ddMMyyyy"));
        QTest::keyClicks(from, digits.left(7));
        return timed([&] { QTest::keyClick(from, digits.at(7).toLatin1()); });
    }
    double wholeJournal()
    {
        return typePeriod(BenchSupport::kJournalFirstDay, BenchSupport::kJournalLastDay);
    }
    // The row whose operation column begins with `operation`, -1 when none.
    int rowOf(const QString &operation) const
    {
        const QAbstractItemModel *m = grid->model();
        for (int r = m->rowCount() - 1; r >= 0; --r)
            if (m->index(r, 1).data().toString().startsWith(operation))
                return r;
        return -1;
    }
    QPushButton *button(const char *name) const
    {
        return w->findChild<QPushButton *>(QLatin1String(name));
    }
};

// What one use of the entry editor took: from the click to the editor shown, and from
// "&Salva (F10)" to the register showing the saved entry (wall and processor time).
struct EditorRun
{
    double opening = 0;
    double saving = 0;
    double savingCpu = 0;
};

// Clicks `button`, fills the editor it opens with `fill` and saves it with "&Salva (F10)".
inline EditorRun runEditor(QPushButton *button, const std::function<void(QWidget &)> &fill)
{
    EditorRun run;
    QElapsedTimer clock;
    QElapsedTimer saveClock;
    double saveCpu = 0;
    std::function<void()> step;
    step = [&] {
        QWidget *editor = QApplication::activeModalWidget();
        if (!editor || !editor->isVisible()) {
            QTimer::singleShot(0, step);
            return;
        }
        run.opening = BenchSupport::msSince(clock);
        fill(*editor);
        saveClock.start();
        saveCpu = BenchSupport::cpuMs();
        // "&Salva (F10)": its short-cut reaches only the active window, which the
        // offscreen platform may not have made it yet.
        editor->findChild<QPushButton *>(QStringLiteral("BSalva"))->click();
        if (editor->isVisible()) { // a check refused the entry: said on stdout, then left
            std::printf("the editor refused to save\n");
            QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("BAnnulla")),
                              Qt::LeftButton);
        }
    };
    QTimer::singleShot(0, step);
    clock.start();
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    run.saving = BenchSupport::msSince(saveClock);
    run.savingCpu = BenchSupport::cpuMs() - saveCpu;
    return run;
}

// Types into an editor's box as the user does: the old text selected and replaced.
inline void retype(QWidget &editor, const char *box, const QString &text)
{
    auto *line = editor.findChild<QLineEdit *>(QLatin1String(box));
    line->setFocus();
    line->selectAll();
    QTest::keyClicks(line, text);
}

// A new entry of `date`, an operation text, a category and a cash amount.
inline void fillNewEntry(QWidget &editor, const QDate &date, const QString &operation)
{
    retype(editor, "DBDate", date.toString(QStringLiteral("ddMMyyyy")));
    auto *text = editor.findChild<QPlainTextEdit *>(QStringLiteral("EOperazione"));
    text->setFocus();
    QTest::keyClicks(text, operation);
    auto *category = editor.findChild<QComboBox *>(QStringLiteral("CBGruppi"));
    category->setFocus();
    category->lineEdit()->selectAll();
    QTest::keyClicks(category->lineEdit(), QStringLiteral("Incassi"));
    retype(editor, "EImporto", QStringLiteral("12,34"));
}

inline ScriptedDialogs &user(TDM &dm)
{
    return static_cast<ScriptedDialogs &>(dm.dialogs());
}

} // namespace RegisterBench
