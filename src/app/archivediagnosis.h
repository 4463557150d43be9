#pragma once

#include <QString>

// Why an archive could not be opened or read, in plain Italian, found by looking at
// the archive's file and folder the way the engine needs them; the engine's own text
// says the rest.
namespace ArchiveDiagnosis {

// `fromPercorso`: the folder came from line 1 of "percorso.txt". `connected`: the
// failure came after the connection was made (no lock of another program matters).
QString cause(const QString &path, bool fromPercorso, bool connected);

} // namespace ArchiveDiagnosis
