#pragma once
// The e-LALUR, e-LACS and L210 books of a closing in the closing tests: filling them with a little of
// everything that hangs on their lines, and counting their rows table by table.
#include "platform/db/Query.h"
#include "platform/hostdb/Routines.h"

#include <QDate>
#include <QMap>
#include <QString>

namespace closingtest {

// The closing's three books, annual from `inicio`; on the first line of each tax book an account
// with an entry and a posting to the closing's Part B account "PB-T" (keys 900001).
inline void preencheLivros(double id, const QDate& inicio)
{
    using db::Query;
    for (const char* r : {"InserePeriodosLalur", "InserePeriodosLacs", "INSERE_PERIODOS_L210"})
        hostdb::Routines::call(QString("PKG_APURACAO_CONTABIL.") + r, {id, 0, inicio});
    Query::run("INSERT INTO APURACAO_LALUR_CONTAS_PARTEB (ID_LALUR_CONTAS_PARTEB, ID_APURACAO_CONTABIL, CODIGO_CONTA,"
               " DESCRICAO, TIPO_TRIBUTO) VALUES (900001, :ID, 'PB-T', 'Parte B do teste', 'I')",
               {{"ID", id}});
    const QVariant conta = Query::scalar("SELECT MIN(CODIGO_CONTA_CONTABIL) FROM CONTA_CONTABIL");
    for (const char* livro : {"LALUR", "LACS"}) {
        const QVariant linha = Query::scalar(
            QString("SELECT MIN(ID_APURACAO_%1) FROM APURACAO_%1 WHERE ID_APURACAO_CONTABIL = :ID").arg(livro),
            {{"ID", id}});
        Query::run(QString("INSERT INTO APURACAO_%1_CONTAS (ID_APURACAO_%1_CONTAS, ID_APURACAO_%1, CODIGO_CONTA_CONTABIL,"
                           " VALOR, TIPO) VALUES (900001, :L, :C, 10, 'D')")
                       .arg(livro),
                   {{"L", linha}, {"C", conta}});
        Query::run(QString("INSERT INTO APURACAO_%1_LANCAMENTOS (ID_APURACAO_%1_LANCAMENTOS, ID_APURACAO_%1_CONTAS,"
                           " NUMERO_LANCAMENTO) VALUES (900001, 900001, 1)")
                       .arg(livro));
        Query::run(QString("INSERT INTO APURACAO_%1_LANC_PARTEB (ID_APURACAO_%1_LANC_PARTEB, ID_APURACAO_%1, %2,"
                           " VALOR, TIPO) VALUES (900001, :L, 900001, 5, 'C')")
                       .arg(livro, QString(livro) == "LALUR" ? "ID_APURACAO_LALUR_C_PARTEB"
                                                             : "ID_APURACAO_LACS_CONTAS_PARTEB"),
                   {{"L", linha}});
    }
}

// Rows of the closing's books (APURACAO_LALUR, APURACAO_LACS, APURACAO_L210) and of what hangs on
// the tax books' lines (APURACAO_LALUR_CONTAS, ..._LANCAMENTOS, ..._LANC_PARTEB and the same for
// LACS), by table.
inline QMap<QString, int> contaLivros(double id)
{
    auto conta = [id](const QString& sql) { return db::Query::scalar(sql, {{"ID", id}}).toInt(); };
    QMap<QString, int> n;
    n["APURACAO_L210"] = conta("SELECT COUNT(*) FROM APURACAO_L210 WHERE ID_APURACAO_CONTABIL = :ID");
    for (const char* livro : {"LALUR", "LACS"}) {
        const QString l = QString(livro);
        const QString linhas = "(SELECT ID_APURACAO_" + l + " FROM APURACAO_" + l + " WHERE ID_APURACAO_CONTABIL = :ID)";
        const QString contas =
            "(SELECT ID_APURACAO_" + l + "_CONTAS FROM APURACAO_" + l + "_CONTAS WHERE ID_APURACAO_" + l + " IN " + linhas + ")";
        n["APURACAO_" + l] = conta("SELECT COUNT(*) FROM APURACAO_" + l + " WHERE ID_APURACAO_CONTABIL = :ID");
        n["APURACAO_" + l + "_CONTAS"] =
            conta("SELECT COUNT(*) FROM APURACAO_" + l + "_CONTAS WHERE ID_APURACAO_" + l + " IN " + linhas);
        n["APURACAO_" + l + "_LANCAMENTOS"] =
            conta("SELECT COUNT(*) FROM APURACAO_" + l + "_LANCAMENTOS WHERE ID_APURACAO_" + l + "_CONTAS IN " + contas);
        n["APURACAO_" + l + "_LANC_PARTEB"] =
            conta("SELECT COUNT(*) FROM APURACAO_" + l + "_LANC_PARTEB WHERE ID_APURACAO_" + l + " IN " + linhas);
    }
    return n;
}

} // namespace closingtest
