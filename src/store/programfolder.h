#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps its archives, settings and Temp folder, and how a new
// installation gets them.
namespace ProgramFolder {

// "--home DIR", then TACCURO_HOME, then the executable's folder when it holds a
// writable "Database", otherwise the user's data folder.
QString resolve(const QStringList &arguments);

// Lays out the folder: "Database/Archivi", the template "Database/TACCURO.FDB"
// (built from the project's SQL script when missing), "Database/Archivi/Archivio
// 1.TCRDB" (a copy of the template when missing) and the settings file. Never
// overwrites an archive that exists. Throws DbError when it cannot.
void setUp(const QString &folder, const QString &user, const QString &password);

// Builds a template archive from the SQL script at the given path.
void buildTemplate(const QString &path, const QString &user, const QString &password);

QString templatePath(const QString &folder);
QString archivesFolder(const QString &folder); // ends with "/"

} // namespace ProgramFolder
