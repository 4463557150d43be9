#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

// The programs of the test machine that read back what the reports write: poppler's
// pdftotext, pdfinfo, pdffonts and pdftoppm, qpdf, and LibreOffice for the
// spreadsheets. Each runs with a bounded time: it gets ten seconds to start and is
// killed past its time-out, so a program that hangs fails the test instead of
// holding it.
namespace PdfTools {

struct Run
{
    int exitCode = -1; // -1: it did not start, did not end in time, or crashed
    QString out;
    QString err;
};

// A command of the test machine, killed after `seconds`.
inline Run run(const QString &program, const QStringList &args, int seconds = 60)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForStarted(10000))
        return r;
    if (!p.waitForFinished(seconds * 1000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The PDF's text as pdftotext reads it (`extra` before the file: "-upw", a password).
// The test fails where pdftotext does.
inline QString text(const QString &pdf, const QStringList &extra = {})
{
    const Run r = run(QStringLiteral("pdftotext"), extra + QStringList{pdf, QStringLiteral("-")});
    EXPECT_EQ(r.exitCode, 0) << "pdftotext " << pdf.toStdString() << ": " << r.err.toStdString();
    return r.out;
}

// The text of each page, laid out as on the page (pdftotext -layout); the blank
// piece after the last page break is dropped. The test fails where pdftotext does.
inline QStringList layoutPages(const QString &pdf, const QStringList &extra = {})
{
    const Run r = run(QStringLiteral("pdftotext"),
                      extra + QStringList{QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_EQ(r.exitCode, 0) << "pdftotext " << pdf.toStdString() << ": " << r.err.toStdString();
    if (r.exitCode != 0)
        return {};
    QStringList pages = r.out.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Every font of the PDF embedded, as pdffonts lists them (its "emb" column). Call it
// as ASSERT_NO_FATAL_FAILURE(PdfTools::checkFontsEmbedded(pdf)).
inline void checkFontsEmbedded(const QString &pdf)
{
    const Run fonts = run(QStringLiteral("pdffonts"), {pdf});
    ASSERT_EQ(fonts.exitCode, 0);
    const QStringList lines = fonts.out.split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &line : lines) {
        const QStringList cols = line.split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 6);
        EXPECT_EQ(cols.at(cols.size() - 5), "yes") << line.toStdString();
    }
}

// The PDF encrypted as the program encrypts it, read with `password`: revision 3 with
// the four permissions it grants (printing at high resolution, changes, copying,
// annotations) and every other one refused, each read from qpdf.
// Call it as ASSERT_NO_FATAL_FAILURE(PdfTools::checkEncryption(...)).
inline void checkEncryption(const QString &pdf, const QString &password)
{
    const Run enc =
        run(QStringLiteral("qpdf"), {"--show-encryption", "--password=" + password, pdf});
    ASSERT_EQ(enc.exitCode, 0) << enc.err.toStdString();
    const std::string shown = enc.out.toStdString();
    EXPECT_TRUE(enc.out.contains("R = 3")) << shown;
    const struct
    {
        const char *permission;
        bool allowed;
    } permissions[] = {
        {"print low resolution", true},
        {"print high resolution", true},
        {"modify other", true},
        {"extract for any purpose", true},
        {"modify annotations", true},
        {"extract for accessibility", false},
        {"modify document assembly", false},
        {"modify forms", false},
        {"modify anything", false},
    };
    for (const auto &p : permissions) {
        const QString line = QStringLiteral("%1: %2").arg(
            QLatin1String(p.permission),
            p.allowed ? QStringLiteral("allowed") : QStringLiteral("not allowed"));
        EXPECT_TRUE(enc.out.contains(QLatin1Char('\n') + line + QLatin1Char('\n')))
            << line.toStdString() << " in:\n"
            << shown;
    }
}

// layoutPages() with the blanks and line ends of each page folded to one blank.
inline QStringList foldedPages(const QString &pdf)
{
    QStringList pages = layoutPages(pdf);
    for (QString &page : pages)
        page = page.simplified();
    return pages;
}

// Page `page` (1-based) as pdftoppm draws it at `dpi`, as `name`.png beside the PDF;
// kept in TACCURO_SCREENSHOTS too when that names a folder. The test fails where
// pdftoppm does (and the image is then null).
inline QImage pageImage(const QString &pdf, int page, const QString &name, int dpi)
{
    const QString prefix = QFileInfo(pdf).absolutePath() + QLatin1Char('/') + name;
    const QString n = QString::number(page);
    const Run r = run(QStringLiteral("pdftoppm"), {"-r", QString::number(dpi), "-f", n, "-l", n,
                                                   "-singlefile", "-png", pdf, prefix});
    EXPECT_EQ(r.exitCode, 0) << "pdftoppm " << pdf.toStdString() << ": " << r.err.toStdString();
    const QString png = prefix + QStringLiteral(".png");
    const QString shots = qEnvironmentVariable("TACCURO_SCREENSHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QFile::remove(shots + "/" + name + ".png");
        QFile::copy(png, shots + "/" + name + ".png");
    }
    return QImage(png);
}

// LibreOffice converting `file` with the filter `to` ("fods", "csv:...") into
// `outFolder`, with a profile of its own in `profileFolder` (a first start there
// takes long, hence the longer time-out).
inline Run officeConvert(const QString &file, const QString &to, const QString &outFolder,
                         const QString &profileFolder, int seconds = 180)
{
    return run(QStringLiteral("soffice"),
               {"-env:UserInstallation=" + QUrl::fromLocalFile(profileFolder).toString(),
                "--headless", "--convert-to", to, "--outdir", outFolder, file},
               seconds);
}

} // namespace PdfTools
