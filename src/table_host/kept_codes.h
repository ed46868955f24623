// The tables' codes as the host keeps them between its runs, so that the links
// given out stay good after a restart: a file of the data folder, the host user's
// alone (mode 0600), written whole or not at all. Its lines, after the first:
//
//   # orvane-host table codes: <table> <invite code> [<watch code>]
//   1 K7M2X9QHTR
//   2 Q8W3ZNB5TC 4HJKMR7XPD
//
// one per table, numbered from 1 in order, each code as makeInviteCode draws it; the
// watch code is the table's second code, when it has one. A file that reads
// otherwise, or that is not a plain file of the user's alone, is refused whole: the
// host never replaces codes its friends may hold unless told to (--new-codes).
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QLockFile;

namespace tablehost {

struct TableCodes {
    QString invite;
    QString watch; // empty: none kept
};

// The codes file of a data folder.
QString codesFilePath(const QString& dataDir);

// The codes the file keeps, table 1 first; none when there is no file. Nothing, with
// the reason in `error`, when the file is damaged, another's, open to others or cannot
// be read.
std::optional<std::vector<TableCodes>> readCodesFile(const QString& path, QString* error);

// Writes `codes` (table 1 first) as the whole file, mode 0600.
bool writeCodesFile(const QString& path, const std::vector<TableCodes>& codes, QString* error);

// The codes of tables 1 to `tables`: those the data folder keeps, new ones for tables
// it keeps none for, and new ones for every table when `drawNew`; with `watchCodes`,
// each table's watch code likewise (a table kept without one gets one). The file is
// written when a code was drawn; codes it keeps for tables beyond `tables` stay in it
// (unless `drawNew`). Nothing, with the reason in `error`, when the file cannot be
// read or written.
std::optional<std::vector<TableCodes>> keptCodes(const QString& dataDir, int tables, bool drawNew, bool watchCodes,
                                                 QString* error);

// One host run at a time serves a data folder (its codes file and SQLite store): the
// run holds the folder's lock file while it lives (a killed run's lock is taken
// over). Nothing, with the reason in `error` (another run's process id when it is
// known), when another run holds it or the lock file cannot be made.
std::unique_ptr<QLockFile> holdDataFolder(const QString& dataDir, QString* error);

} // namespace tablehost
