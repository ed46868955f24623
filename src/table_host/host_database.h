// Opening the host's database through Qt SQL: an SQLite file that is the host
// user's alone (made 0600 in a folder of 0700, written ahead with a full sync, so a
// commit survives the process being killed), or a PostgreSQL server named by a
// URL whose password goes to the driver only.
#pragma once

#include <QString>

namespace tablehost {

// Opens `target` (a file, or "postgresql://user[:password]@host[:port]/database")
// as the Qt SQL connection named `connection`. False, with what failed and why in
// `error` (never a password), when it cannot; no connection is left behind then.
bool openDatabase(const QString& target, const QString& connection, QString* error);

// The target as errors may show it: the file, or the URL without its password.
QString shownDatabase(const QString& target);

} // namespace tablehost
