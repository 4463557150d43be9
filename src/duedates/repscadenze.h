#pragma once

#include <QString>

#include <memory>

class TableView;
struct Report;

// "Elenco Scadenze", the printed schedule: A4 landscape, the period and the quick
// search it was printed with ("Period", "Filtro"), the column titles on every page,
// one row per due date (the description wraps and the row grows), a crossed box for
// a completed one, "Totale Scadenze: " with the sum of the amounts printed, and
// "Pagina n Di N" at the foot of each page.
namespace RepScadenze {

// Over the rows `view` holds now, in its order (copied: the report stays as printed).
std::shared_ptr<Report> build(const TableView &view, const QString &period, const QString &filter);

} // namespace RepScadenze
