#pragma once

#include <QString>
#include <QStringList>

namespace fb {

// The statements of an SQL script: comments removed, split at semicolons outside quotes,
// blank statements dropped. Scripts here hold only tables and indexes, so no statement
// contains a semicolon of its own.
QStringList splitSqlScript(const QString& script);

// Creates a new database file at path (an existing file is replaced) and runs every
// statement of the script file in it. FbError or SurkError on failure; a half-made file is
// removed.
void createDatabaseFromScript(const QString& path, const QString& scriptFile,
                              const QString& user = QStringLiteral("SYSDBA"),
                              const QString& password = QStringLiteral("masterkey"));

} // namespace fb
