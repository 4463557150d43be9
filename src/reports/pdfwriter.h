#pragma once

#include "reports/exportresult.h"
#include "reports/laidoutreport.h"

#include <functional>
#include <memory>
#include <optional>

class ReportPaginator;

struct PdfOptions
{
    QString userPassword; // empty: not encrypted
    QString author = QStringLiteral("Taccuro");
    QString subject = QStringLiteral("Taccuro");
    QString creator = QStringLiteral("Taccuro");
    bool ownerOnly = false; // readable by its owner alone (0600): a journal about to be mailed
    // Every page fitted to this paper (as the preview's page set-up shows it).
    std::optional<PageSetup> paper;
};

// Told after each page written (`done` of `total`); false stops the writing, and
// the target is left as it was.
using PdfProgress = std::function<bool(int done, int total)>;

// PDF files of reports: the pages drawn by ReportRenderer on a QPdfWriter (which
// embeds the fonts), then finished with qpdf: the document's author, subject and
// creator, the outline when the report has one, and with a user password the
// standard security handler, revision 3, 128-bit key, allowing print, modify, copy
// and annotate. The pages are laid out, drawn and written one after another into a
// file beside the target, which takes its place only once it is whole: memory does
// not grow with the page count.
namespace PdfWriter {

ExportResult write(const LaidOutReport &report, const QString &path,
                   const PdfOptions &options = {});
// Counts the pages first (for "[TotalPages#]"), then lays out each as it is drawn.
ExportResult write(ReportPaginator &pages, const QString &path, const PdfOptions &options = {},
                   const PdfProgress &progress = {});
// The same, with no dialog at all.
ExportResult write(std::shared_ptr<const Report> report, const QString &path,
                   const PdfOptions &options = {});

} // namespace PdfWriter
