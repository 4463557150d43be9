#pragma once

#include "statements/statementimport.h"

class ImportPreview;

// The due dates a statement's movements settle: each row that may be written gets
// the open due date whose rest equals its amount and whose counterpart (or invoice
// number in the text) is the movement's ("salda: …" in its state); when several match
// equally well the user is asked, one by one, and none is taken unless chosen. A due
// date is proposed for one row only; a row without a counterpart takes the due date's.
namespace StatementSettling {

void propose(ImportPreview &preview);

// The import's step that settles each proposed due date with its new entry.
StatementImport::SettleStep step();

} // namespace StatementSettling
