// apuracao demo [--db DB] [--escala N] [--recriar]: builds the demonstration database.
#include "Commands.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/hostdb/Demo.h"

#include <QElapsedTimer>
#include <cstdio>

namespace app {

int cmdDemo(const QStringList& args)
{
    QCommandLineParser p;
    const QCommandLineOption db("db", "banco de dados", "DB"), escala("escala", "volume de lançamentos", "N"),
        recriar("recriar", "recria um banco com dados"), verboso("verboso", "etapas");
    if (!parseOptions(p, "demo", args, {db, escala, recriar, verboso}))
        return 2;
    const QString dbSpec = p.isSet(db) ? p.value(db) : defaultDatabase();
    hostdb::DemoOptions options;
    options.recriar = p.isSet(recriar);
    bool ok = true;
    options.escala = p.isSet(escala) ? p.value(escala).toInt(&ok) : 1;
    if (!ok || options.escala < 1 || options.escala > 10000)
        return fail("O valor de --escala deve ser um número inteiro de 1 a 10000.");
    if (p.isSet(verboso))
        options.progresso = [](const QString& s) { std::fprintf(stderr, "%s\n", s.toLocal8Bit().constData()); };

    const QString name = "demo";
    int status = 0;
    try {
        QSqlDatabase base = db::Connection::openDatabase(dbSpec, name, true);
        db::Connection conn(base);
        QElapsedTimer clock;
        clock.start();
        const hostdb::DemoSummary s = hostdb::buildDemo(conn, options);
        std::printf("Demonstração criada em %s: %d empresas, %d contas, %lld lançamentos, %lld itens, "
                    "%lld saldos diários (%.1f s).\n",
                    dbSpec.toLocal8Bit().constData(), s.empresas, s.contas, s.lancamentos, s.itens, s.saldos,
                    clock.elapsed() / 1000.0);
        conn.release();
    } catch (const db::Error& e) {
        status = fail(e.message());
    }
    db::Connection::closeDatabase(name);
    return status;
}

} // namespace app
