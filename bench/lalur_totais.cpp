// The time of recomputing a closing's e-LALUR, e-LACS and L210 totals for its first period,
// against one plain read of every journal item of that period (the reference of docs/lalur.md).
//   lalur_totais DB ID_APURACAO
#include "lalur/Totalizadores.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/hostdb/LalurPeriods.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fputs("uso: lalur_totais DB ID_APURACAO\n", stderr);
        return 2;
    }
    try {
        db::Connection& c = db::Connection::dataBase();
        c.adopt(db::Connection::openDatabase(QString::fromLocal8Bit(argv[1]), "totais", false));
        const double id = QString::fromLocal8Bit(argv[2]).toDouble();
        db::Query p("SELECT CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL, ECF_FORMA_APURACAO FROM APURACAO_CONTABIL\n"
                    " WHERE ID_APURACAO_CONTABIL = :ID",
                    c);
        p.bind("ID", id);
        if (!p.open())
            throw db::Error("apuração não encontrada");
        const double empresa = p.value("CODIGO_EMPRESA").toDouble();
        const hostdb::lalur::Periodo periodo =
            hostdb::lalur::periodosDoLivro(p.value("ECF_FORMA_APURACAO").toString() != "A", p.value("DATA_INICIAL").toDate(),
                                           p.value("DATA_FINAL").toDate()).value(0);
        p.close();

        // Warm-up, then the plain read of the period's items.
        QElapsedTimer t;
        double leitura = 0;
        for (int volta = 0; volta < 2; ++volta) {
            t.start();
            db::Query q("SELECT L.ID_LANCAMENTO_CONTABIL, L.ORIGEM, I.TIPO, I.VALOR, C.CLASSIFICACAO, C.GRUPO_CONTAS\n"
                        "  FROM LANCAMENTO_CONTABIL L\n"
                        "  JOIN ITEM_LANCAMENTO_CONTABIL I ON I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL\n"
                        "  JOIN CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = I.CODIGO_CONTA_CONTABIL\n"
                        " WHERE L.CODIGO_EMPRESA = :EMPRESA AND L.DATA >= :INICIO AND L.DATA <= :FIM",
                        c);
            q.bind("EMPRESA", empresa).bind("INICIO", periodo.inicio).bind("FIM", periodo.fim);
            q.exec();
            qint64 n = 0;
            double s = 0;
            const int valor = q.requiredFieldIndex("VALOR");
            while (q.next()) {
                s += q.value(valor).toDouble();
                ++n;
            }
            leitura = t.nsecsElapsed() / 1e9;
            if (volta == 1)
                std::printf("leitura: %lld itens em %.3f s (soma %.2f)\n", n, leitura, s);
        }

        t.start();
        lalur::AtualizaTotalizadoresLaLur(empresa, periodo.inicio, periodo.fim, id, c);
        lalur::AtualizaTotalizadoresLacs(empresa, periodo.inicio, periodo.fim, id, c);
        lalur::AtualizaTotalizadoresL210(empresa, periodo.inicio, periodo.fim, id, c);
        const double totais = t.nsecsElapsed() / 1e9;
        std::printf("totais (IRPJ, CSLL, L210): %.3f s, razão %.2f\n", totais, totais / leitura);
        c.release();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
