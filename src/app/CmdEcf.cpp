// apuracao ecf --db DB --apuracao ID --saida FILE [--verboso]: the closing's ECF action without a
// window (the same code as the closing window's "Gerar" of the "ECF" group).
#include "Commands.h"

#include "ecf/AcaoEcf.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QElapsedTimer>
#include <cstdio>

namespace app {

int cmdEcf(const QStringList& args)
{
    QCommandLineParser p;
    const QCommandLineOption db("db", "banco de dados", "DB"), apuracao("apuracao", "apuração contábil", "ID"),
        saida("saida", "arquivo gerado", "ARQUIVO"), verboso("verboso", "etapas e tempos");
    if (!parseOptions(p, "ecf", args, {db, apuracao, saida, verboso}))
        return 2;
    const QString dbSpec = p.isSet(db) ? p.value(db) : defaultDatabase();
    bool ok = false;
    const qlonglong id = p.value(apuracao).toLongLong(&ok);
    if (!ok || id <= 0)
        return fail("Informe a apuração contábil com --apuracao ID (um número).");

    ecf::AcaoEcf::Janela janela;
    janela.informa = [](const QString& s) { std::printf("%s\n", s.toLocal8Bit().constData()); };
    // The check of the new file found problems: each on standard error, then the summary and the
    // message; the book stays written and stored.
    janela.verificacao = [](const QString& s, const check::Report& v) {
        for (const check::Problem& problema : v.problems)
            std::fprintf(stderr, "%s\n", check::problemLine(problema).toLocal8Bit().constData());
        std::fprintf(stderr, "%s\n%s\n", check::summary(v).toLocal8Bit().constData(), s.toLocal8Bit().constData());
    };
    if (p.isSet(verboso))
        janela.progresso = [](const QString& s) { std::fprintf(stderr, "%s\n", s.toLocal8Bit().constData()); };

    return withDatabase(dbSpec, "ecf", [&](db::Connection& conn) {
        QElapsedTimer relogio;
        relogio.start();
        const ecf::AcaoEcf::Resultado r = ecf::AcaoEcf(conn).gerar(double(id), p.value(saida), janela);
        if (r.situacao != ecf::AcaoEcf::Situacao::Gerado)
            return fail(ecf::AcaoEcf::MensagemVersaoForaDaFaixa(r.versao));
        if (p.isSet(verboso))
            std::fprintf(stderr, "%d linhas em %.2f s.\n", r.linhas, relogio.elapsed() / 1000.0);
        return 0;
    });
}

} // namespace app
