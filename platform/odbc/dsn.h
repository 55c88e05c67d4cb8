#pragma once
// ODBC data sources through unixODBC's installer functions, so outside tools reach the
// database file by name. SQLConfigDataSource cannot be used: the SQLite3 driver has no setup
// entry point, so the entries are written directly.
#include <QString>
#include <QStringList>

namespace kv::odbc {

// Removes the data source and adds it again with the driver and attributes given: the system
// data source, and the user's as well when the system file is not writable or the user already
// has one of that name (unixODBC would use that one). Never fails: a failure leaves whatever data
// source existed before. When the user's or the system's odbc.ini is there and is no regular
// file (a named pipe would hold unixODBC without end), nothing is done and that file and why
// are returned, for the log; otherwise empty.
QString recreateDataSource(const QString& name, const QString& driver, const QString& description,
                           const QString& databaseFile);

// The Database attribute of a data source (user or system), or empty when there is none (or an
// odbc.ini is no regular file).
QString dataSourceDatabase(const QString& name);

// Removes the user's own data sources whose Database file lies in folder (an uninstalled
// program's); returns their names (none when an odbc.ini is no regular file).
QStringList removeUserDataSourcesIn(const QString& folder);

}  // namespace kv::odbc
