// apuracao ecd --db DB --apuracao ID --saida FILE [--filiais 0,2] [--naturezas 1,2] [--ordem N]
// [--verboso]: the closing's ECD action without a window (the same code as the closing window's
// "Gerar" of the "ECD" group). Defaults: every branch of the company, no book nature, order 1.
#include "Commands.h"

#include "ecd/AcaoEcd.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QElapsedTimer>
#include <cstdio>

namespace app {

namespace {
QStringList listOption(const QString& value)
{
    QStringList out;
    for (const QString& s : value.split(','))
        out << s.trimmed();
    return out;
}
} // namespace

int cmdEcd(const QStringList& args)
{
    const QString dbSpec = optionValue(args, "--db", defaultDatabase());
    bool ok = false;
    const qlonglong id = optionValue(args, "--apuracao").toLongLong(&ok);
    if (!ok || id <= 0)
        return falha("Informe a apuração contábil com --apuracao ID (um número).");
    const QString saida = optionValue(args, "--saida");

    ecd::AcaoEcd::Entradas entradas;
    if (args.contains("--filiais"))
        entradas.filiais = listOption(optionValue(args, "--filiais"));
    if (args.contains("--naturezas")) {
        for (const QString& n : listOption(optionValue(args, "--naturezas"))) {
            const int natureza = n.toInt(&ok);
            if (!ok || natureza < 1 || natureza > 12)
                return falha(QString("Natureza do livro inválida: \"%1\" (use números de 1 a 12).").arg(n));
            entradas.naturezas.insert(natureza);
        }
    }
    if (args.contains("--ordem"))
        entradas.ordem = optionValue(args, "--ordem");
    const bool verboso = hasFlag(args, "--verboso");
    QElapsedTimer relogio;
    relogio.start();
    if (verboso)
        entradas.progresso = [&relogio](const QString& etapa, int linhas) {
            std::fprintf(stderr, "%s: %d linhas (%.2f s)\n", etapa.toLocal8Bit().constData(), linhas,
                         relogio.elapsed() / 1000.0);
        };

    return comBanco(dbSpec, "ecd", [&](db::Connection& conn) {
        const ecd::AcaoEcd::Resultado r = ecd::AcaoEcd(conn).gerar(double(id), saida, entradas);
        if (verboso)
            std::fprintf(stderr, "%d linhas em %.2f s.\n", r.arquivo.totalLines, relogio.elapsed() / 1000.0);
        return 0;
    });
}

} // namespace app
