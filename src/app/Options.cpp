#include "Commands.h"

#include "platform/db/Error.h"

#include <QDir>
#include <QStandardPaths>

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

QString optionValue(const QStringList& args, const QString& name, const QString& fallback)
{
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == name && i + 1 < args.size())
            return args[i + 1];
        if (args[i].startsWith(name + "="))
            return args[i].mid(name.size() + 1);
    }
    return fallback;
}

bool hasFlag(const QStringList& args, const QString& name)
{
    return args.contains(name);
}

int comBanco(const QString& dbSpec, const QString& nome, const std::function<int(db::Connection&)>& trabalho)
{
    int status = 0;
    db::Connection& conn = db::Connection::dataBase();
    try {
        conn.adopt(db::Connection::openDatabase(dbSpec, nome, false));
        status = trabalho(conn);
    } catch (const std::exception& e) {
        status = falha(db::exceptionText(e));
    }
    conn.release();
    db::Connection::closeDatabase(nome);
    return status;
}

} // namespace app
