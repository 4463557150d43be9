#pragma once

#include <QString>

#include <memory>

class TableView;
struct Report;

// "Rubrica", the printed list of contacts: A4 portrait, a title, the filter it was
// printed with ("Des", the letter filter or "Tutte"; "Tipo", the type box's text)
// and one 44.8 mm band per contact with its name and type, address, telephones,
// internet addresses and notes, in the order and selection of the rows given.
namespace RepRubrica {

// Over the rows `view` holds now (copied: the report stays as it was printed).
std::shared_ptr<Report> build(const TableView &view, const QString &des, const QString &tipo);

} // namespace RepRubrica
