// The cost of just reading the data: one plain query over every journal item of a closing's
// period with its account, read row by row (the reference of bench/ecd.sh).
//   ecd_leitura DB ID_APURACAO
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fputs("uso: ecd_leitura DB ID_APURACAO\n", stderr);
        return 2;
    }
    try {
        db::Connection& c = db::Connection::dataBase();
        c.adopt(db::Connection::openDatabase(QString::fromLocal8Bit(argv[1]), "leitura", false));
        QElapsedTimer t;
        t.start();
        db::Query p("SELECT CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = :ID", c);
        p.bind("ID", QString::fromLocal8Bit(argv[2]).toLongLong());
        if (!p.open())
            throw db::Error("apuração não encontrada");
        const QVariant empresa = p.value(0);
        const QDate inicio = p.value(1).toDate(), fim = p.value(2).toDate();
        p.close();
        // Forward only: the rows stream on both databases.
        db::Query q("SELECT L.ID_LANCAMENTO_CONTABIL, L.DATA, L.DOCUMENTO, I.ID_ITEM_LANCAMENTO_CONTABIL, I.TIPO,\n"
                    "       I.VALOR, I.ID_FILIAL, C.CLASSIFICACAO\n"
                    "  FROM LANCAMENTO_CONTABIL L\n"
                    "  JOIN ITEM_LANCAMENTO_CONTABIL I ON I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL\n"
                    "  JOIN CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = I.CODIGO_CONTA_CONTABIL\n"
                    " WHERE L.CODIGO_EMPRESA = :EMPRESA AND L.DATA >= :INICIO AND L.DATA < :DEPOIS",
                    c);
        q.bind("EMPRESA", empresa).bind("INICIO", inicio).bind("DEPOIS", fim.addDays(1));
        q.exec();
        qint64 rows = 0;
        double sum = 0;
        while (q.next()) {
            ++rows;
            sum += q.value(5).toDouble();
            for (int i : {0, 1, 2, 3, 4, 6, 7})
                q.value(i);
        }
        std::printf("%lld itens lidos em %.3f s (soma %.2f)\n", rows, t.elapsed() / 1000.0, sum);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", db::exceptionText(e).toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
