#pragma once
// Sub-commands of the apuracao program. Each returns the process exit status; on failure it has
// already written the system's message to standard error.
#include "platform/db/Connection.h"

#include <QCommandLineParser>
#include <QStringList>
#include <functional>

namespace app {

// Options common to the commands: "--db DB" (a SQLite file path or a postgresql:// URL).
QString defaultDatabase();              // the user's data folder

int cmdDemo(const QStringList& args);     // apuracao demo [--db DB] [--escala N] [--recriar]
int cmdJanela(int argc, char** argv);     // apuracao janela [--db DB] [--modal] [--idioma 1|2|3] [--empresa N]
// Writes a failure to standard error (one line) and gives the exit status 1.
int fail(const QString& message);
// Parses a command's arguments (those after the command's name) with its options; an unknown
// option or a stray argument is refused on standard error with the list of the valid options,
// and the answer is false (exit status 2).
bool parseOptions(QCommandLineParser& parser, const QString& command, const QStringList& args,
                  const QList<QCommandLineOption>& options);
// Opens the database as the module's "Data_Base", runs the work and lets go of it; a failure
// (opening included) becomes the system's message on standard error and exit status 1.
int withDatabase(const QString& dbSpec, const QString& connectionName, const std::function<int(db::Connection&)>& work);
int cmdEcd(const QStringList& args);      // apuracao ecd --db DB --apuracao ID --saida FILE [...]
int cmdEcf(const QStringList& args);      // apuracao ecf --db DB --apuracao ID --saida FILE
int cmdVerificar(const QStringList& args); // apuracao verificar ARQUIVO [--tipo ECD|ECF] [--versao V]

} // namespace app
