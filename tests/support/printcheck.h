#pragma once

#include "reports/pdfwriter.h"
#include "reports/reportpreview.h"
#include "store/userdialogs.h"
#include "support/pdftools.h"

#include <QDir>
#include <QPrinter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// What a printout through the system's printer path looks like against the exported
// PDF. Header only: for the tests of the libraries that link the report engine.
namespace PrintCheck {

// A word of a PDF page where pdftotext finds it, in millimetres from the page's
// top-left corner.
struct Word
{
    int page = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
    QString text;
};

inline std::vector<Word> words(const QString &pdf)
{
    const PdfTools::Run run = PdfTools::run("pdftotext", {"-bbox", pdf, "-"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<Word> out;
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">"
        "([^<]*)</word>|<page "));
    int page = -1;
    auto it = word.globalMatch(run.out);
    const double mm = 25.4 / 72;
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(5).isNull() && m.captured(1).isNull()) {
            ++page;
            continue;
        }
        out.push_back({page, m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm,
                       m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm,
                       m.captured(5)});
    }
    return out;
}

// The sides of every page of `pdf`, in points, "W x H" as pdfinfo gives them.
inline QStringList pageSizes(const QString &pdf)
{
    const PdfTools::Run info = PdfTools::run("pdfinfo", {"-f", "1", "-l", "100000", pdf});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    QStringList sizes;
    static const QRegularExpression line(QStringLiteral("Page +\\d+ size: +([\\d.]+) x ([\\d.]+)"));
    auto it = line.globalMatch(info.out);
    while (it.hasNext()) {
        const auto m = it.next();
        sizes << QStringLiteral("%1 x %2")
                     .arg(qRound(m.captured(1).toDouble()))
                     .arg(qRound(m.captured(2).toDouble()));
    }
    return sizes;
}

// `report` printed from its preview by QPrinter into a PDF file (as "Print to
// File (PDF)" does) and exported by the PDF writer: the same pages, lying the same
// way (wide, for a landscape report), with the same text.
inline void expectPrintoutEqualsExport(const std::shared_ptr<const Report> &report,
                                       UserDialogs &dialogs, const QString &folder, bool landscape)
{
    const QString printed = QDir(folder).filePath(QStringLiteral("stampa.pdf"));
    const QString exported = QDir(folder).filePath(QStringLiteral("esportato.pdf"));
    {
        ReportPreview preview(report, dialogs);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        preview.print(printer);
    }
    ASSERT_TRUE(PdfWriter::write(report, exported).ok);
    const QStringList sizes = pageSizes(printed);
    ASSERT_FALSE(sizes.isEmpty());
    EXPECT_EQ(sizes, pageSizes(exported));
    for (const QString &size : sizes) {
        const QStringList sides = size.split(QStringLiteral(" x "));
        EXPECT_EQ(sides[0].toInt() > sides[1].toInt(), landscape) << size;
    }
    const QString printedText = PdfTools::run("pdftotext", {"-layout", printed, "-"}).out;
    EXPECT_FALSE(printedText.trimmed().isEmpty());
    EXPECT_EQ(printedText, PdfTools::run("pdftotext", {"-layout", exported, "-"}).out);
}

} // namespace PrintCheck
