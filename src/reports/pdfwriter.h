#pragma once

#include "reports/exportresult.h"
#include "reports/laidoutreport.h"

#include <memory>

struct PdfOptions
{
    QString userPassword; // empty: not encrypted
    QString author = QStringLiteral("Taccuro");
    QString subject = QStringLiteral("Taccuro");
    QString creator = QStringLiteral("Taccuro");
    bool ownerOnly = false; // readable by its owner alone (0600): a journal about to be mailed
};

// PDF files of reports: the pages drawn by ReportRenderer on a QPdfWriter (which
// embeds the fonts), then finished with qpdf: the document's author, subject and
// creator, the outline when the report has one, and with a user password the
// standard security handler, revision 3, 128-bit key, allowing print, modify, copy
// and annotate. The file is written whole beside the target and renamed over it.
namespace PdfWriter {

ExportResult write(const LaidOutReport &report, const QString &path,
                   const PdfOptions &options = {});
// Lays the report out first; no dialog at all.
ExportResult write(std::shared_ptr<const Report> report, const QString &path,
                   const PdfOptions &options = {});

} // namespace PdfWriter
