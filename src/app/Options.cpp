#include "Commands.h"

#include "platform/db/Error.h"
#include "platform/hostdb/Schema.h"
#include "platform/hostdb/Session.h"
#include "sped/GenerationRun.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdio>

namespace app {

QString defaultDatabase()
{
    QString dir = qEnvironmentVariable("XDG_DATA_HOME");
    if (dir.isEmpty())
        dir = QDir::homePath() + "/.local/share";
    dir += "/apuracao";
    QDir().mkpath(dir);
    return dir + "/apuracao.db";
}

int fail(const QString& message)
{
    // One line per message on a terminal: the system's messages separate their parts with CR.
    std::fprintf(stderr, "%s\n", sped::oneLine(message).toLocal8Bit().constData());
    return 1;
}

bool parseOptions(QCommandLineParser& parser, const QString& command, const QStringList& args,
                  const QList<QCommandLineOption>& options)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(options);
    QStringList valid;
    for (const QCommandLineOption& o : options)
        valid << "--" + o.names().constFirst() + (o.valueName().isEmpty() ? QString() : " " + o.valueName());
    const QString list = QString("Opções de \"apuracao %1\": %2.").arg(command, valid.join(", "));
    if (!parser.parse(QStringList{"apuracao " + command} + args)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            std::fprintf(stderr, "%s\n",
                         QString("Opção desconhecida: --%1. %2").arg(unknown.join(", --"), list).toLocal8Bit().constData());
        else
            std::fprintf(stderr, "%s\n",
                         QString("Opção sem valor: %1. %2").arg(parser.errorText(), list).toLocal8Bit().constData());
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s\n",
                     QString("Argumento não reconhecido: \"%1\". %2")
                         .arg(parser.positionalArguments().join("\", \""), list)
                         .toLocal8Bit()
                         .constData());
        return false;
    }
    return true;
}

int withDatabase(const QString& dbSpec, const QString& connectionName, const std::function<int(db::Connection&)>& work)
{
    int status = 0;
    db::Connection& conn = db::Connection::dataBase();
    try {
        conn.adopt(db::Connection::openDatabase(dbSpec, connectionName, false));
        // A database of an earlier version is brought up to this one before anything reads it.
        hostdb::upgradeSchema(conn);
        // On SQLite the login comes from the environment, as the host hands it over to the window.
        const QString login = qEnvironmentVariable("APURACAO_USUARIO");
        if (conn.kind() == db::Kind::SQLite && !login.trimmed().isEmpty() && hostdb::hasSchema(conn))
            hostdb::setSessionUser(login, conn);
        if (hostdb::hasSchema(conn))
            hostdb::prepareSession(conn);
        status = work(conn);
    } catch (const std::exception& e) {
        status = fail(db::exceptionText(e));
    }
    conn.release();
    db::Connection::closeDatabase(connectionName);
    return status;
}

} // namespace app
