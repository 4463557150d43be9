#pragma once

#include "statements/csvoptions.h"
#include "statements/statementmovement.h"

#include <QString>

// The statement formats the program reads, one reader each; a new format is a
// reader of its own added to the list in statementfiles.cpp.
namespace StatementFiles {

// Files larger than this are refused before they are read.
inline constexpr qint64 kMaxBytes = 100LL * 1024 * 1024;

// The format of the file ("CAMT.053", "OFX", "QIF", "CSV"), or an empty text with the
// reason in `error` (a file that is empty, too large, unreadable or of no known
// format).
QString detect(const QString &path, QString *error);

// Reads the file with the reader of its format (CSV with `csv`). Texts come back
// made to fit the archive, with what was replaced noted in each movement.
StatementRead read(const QString &path, const CsvOptions &csv);

} // namespace StatementFiles
