#pragma once

#include "reports/laidoutreport.h"

#include <memory>

// Breaks a report into pages: the title once, page headers at the top and page
// footers at the bottom of every page, the header once before the first row, one
// data band per row (taller when a growing text needs more lines), the footer once
// after the last row. A band that does not fit goes to the next page; each layout
// begins on a new sheet. An endless page takes everything and grows to fit.
namespace ReportLayouter {

LaidOutReport layout(const std::shared_ptr<const Report> &report);

} // namespace ReportLayouter
