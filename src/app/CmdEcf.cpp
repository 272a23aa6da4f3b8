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
    const QString dbSpec = optionValue(args, "--db", defaultDatabase());
    bool ok = false;
    const qlonglong id = optionValue(args, "--apuracao").toLongLong(&ok);
    if (!ok || id <= 0)
        return falha("Informe a apuração contábil com --apuracao ID (um número).");
    const QString saida = optionValue(args, "--saida");

    ecf::AcaoEcf::Janela janela;
    janela.informa = [](const QString& s) { std::printf("%s\n", s.toLocal8Bit().constData()); };
    if (hasFlag(args, "--verboso"))
        janela.progresso = [](const QString& s) { std::fprintf(stderr, "%s\n", s.toLocal8Bit().constData()); };

    return comBanco(dbSpec, "ecf", [&](db::Connection& conn) {
        QElapsedTimer relogio;
        relogio.start();
        const ecf::AcaoEcf::Resultado r = ecf::AcaoEcf(conn).gerar(double(id), saida, janela);
        if (r.situacao != ecf::AcaoEcf::Situacao::Gerado)
            return falha(QString("Nenhum arquivo gerado: a versão do leiaute do SPED ECF do período (\"%1\") "
                                 "não está entre 0001 e 0009.")
                             .arg(r.versao));
        if (hasFlag(args, "--verboso"))
            std::fprintf(stderr, "%d linhas em %.2f s.\n", r.linhas, relogio.elapsed() / 1000.0);
        return 0;
    });
}

} // namespace app
