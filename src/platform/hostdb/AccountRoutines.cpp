// The host's account routines: level and children of an account, its balance before and at a
// date in one branch, its referential account at a date, the result balances by closing date
// (key lists 20 and 21), the ledger balance of a range of accounts, and the counterpart of an
// entry item. One account, date and branch at a time, as the database offers them; the ECD and
// ECF generators compute the same figures set-wise (src/sped/AccountAggregate.h) and a test keeps
// the two in agreement.
//
//  PKG_CONTA_CONTABIL.NIVEL(classificacao)                    number of "."-separated parts
//  PKG_CONTA_CONTABIL.POSSUI_FILHOS(conta)                    1 when an account names it as parent
//  PKG_CONTA_CONTABIL.SALDO_ANTERIOR(conta, data, filial, ...) posted totals of the account dated
//      before the date in one branch: filial = ID_FILIAL + 1, 1 = the head office (ID_FILIAL null
//      or 0); a null selector takes every branch. Signed, debit positive.
//  PKG_CONTA_CONTABIL.SALDO_ATUAL(conta, data, filial, ...)    the same up to the end of the date
//  PKG_CONTA_CONTABIL.PLANO_CONTABIL_REFERENCIAL(conta, data)  ID_PLANO_CONTAS_REFERENCIAL of the
//      mapping (CONTA_CONTABIL_REFERENCIAL) whose years ANO_INICIO..ANO_FIM (null: open) cover the
//      date's year; of several, the one that began last, then the last registered; null when none
//  PKG_CONTA_CONTABIL.SALDO_CONTA_DRE(p_data_inicial, p_data_final, p_codigo_empresa)
//      for each uncancelled year-end closing of the company dated within the dates, adds to the key
//      lists, per result account (GRUPO_CONTAS 4) with the account and its descendants summed:
//      key 20: the balance at the closing date before that day's closing entries (ORIGEM 9);
//      key 21: the balance before p_data_inicial.
//      CARACTER = trimmed classification, DATA = the closing date, NUMERO = signed balance; every
//      branch; zero balances are not added.
//  PKG_RAZAO_CONTABIL.SALDO_ANTERIOR(conta_de, conta_ate, data, filial, 8 x NULL, empresa, ...)
//      posted totals before the date of the company's accounts whose CONTA lies in the range, in
//      one branch (the selector as above)
//  PKG_LANCAMENTO_CONTABIL.CONTRA_PARTIDA(lancamento, item)
//      the account on the other side of the item: the trimmed classification when the entry's
//      items of the other type (D/C) name one account, "DIVERSOS" when several, empty when none
#include "Routines.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <vector>

namespace hostdb {

namespace {

QVariant arg(const QVariantList& args, int i, const char* routine)
{
    if (i >= args.size())
        throw db::Error(QString("A rotina %1 espera %2 argumento(s).").arg(routine).arg(i + 1));
    return args[i];
}

QDate dateArg(const QVariantList& args, int i, const char* routine)
{
    const QVariant v = arg(args, i, routine);
    const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    if (!d.isValid())
        throw db::Error(QString("%1: o parâmetro %2 não é uma data.").arg(routine).arg(i + 1));
    return d;
}

double cents(double v)
{
    return std::round(v * 100.0) / 100.0;
}

int nivel(const QString& classificacao)
{
    const QString t = classificacao.trimmed();
    return t.isEmpty() ? 0 : int(t.count('.')) + 1;
}

// Posted totals (debit - credit) of the accounts `where` selects, dated before `before`, in one
// branch (selector) or all (null).
double postedBefore(db::Connection& c, const QString& where, const QMap<QString, QVariant>& params,
                    const QDate& before, const QVariant& selector)
{
    QString sql = "SELECT COALESCE(SUM(S.TOTAL_DEBITO - S.TOTAL_CREDITO), 0)\n"
                  "  FROM SALDO_CONTA S\n"
                  "  JOIN CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = S.CODIGO_CONTA_CONTABIL\n"
                  " WHERE " + where + "\n   AND S.DATA < :ANTES";
    QMap<QString, QVariant> p = params;
    p["ANTES"] = before;
    if (!selector.isNull()) {
        sql += "\n   AND COALESCE(S.ID_FILIAL, 0) = :FILIAL";
        p["FILIAL"] = selector.toLongLong() - 1;
    }
    return cents(db::Query::scalar(sql, p, c).toDouble());
}

QVariant saldo(db::Connection& c, const QVariantList& a, const char* routine, int extraDays)
{
    const QVariant conta = arg(a, 0, routine);
    const QDate data = dateArg(a, 1, routine);
    const QVariant filial = a.size() > 2 ? a[2] : QVariant();
    return postedBefore(c, "C.CODIGO_CONTA_CONTABIL = :CONTA", {{"CONTA", conta.toLongLong()}},
                        data.addDays(extraDays), filial);
}

QVariant planoReferencial(db::Connection& c, const QVariantList& a)
{
    const char* routine = "PLANO_CONTABIL_REFERENCIAL";
    const qint64 conta = arg(a, 0, routine).toLongLong();
    const int ano = dateArg(a, 1, routine).year();
    db::Query q("SELECT ID_PLANO_CONTAS_REFERENCIAL, ANO_INICIO, ANO_FIM FROM CONTA_CONTABIL_REFERENCIAL\n"
                " WHERE CODIGO_CONTA_CONTABIL = :CONTA\n"
                "   AND (ANO_INICIO IS NULL OR ANO_INICIO <= :ANO)\n"
                "   AND (ANO_FIM IS NULL OR ANO_FIM >= :ANO)\n"
                " ORDER BY ID_CONTA_CONTABIL_REFERENCIAL",
                c);
    q.bind("CONTA", conta).bind("ANO", ano);
    q.exec();
    QVariant best;
    int bestStart = -1;
    while (q.next()) {
        const int start = q.value(1).toInt();
        if (start >= bestStart) {
            best = q.value(0).toLongLong();
            bestStart = start;
        }
    }
    return best;
}

// Result accounts of a company with a signed figure each, summed over each account and its
// descendants by classification prefix.
struct ResultAccount {
    qint64 id;
    QString classificacao;
    double inicial = 0;
    double final_ = 0;
};

void saldoContaDre(db::Connection& c, const QVariantList& a)
{
    const char* routine = "SALDO_CONTA_DRE";
    const QDate inicio = dateArg(a, 0, routine);
    const QDate fim = dateArg(a, 1, routine);
    const qint64 empresa = arg(a, 2, routine).toLongLong();

    db::Query enc("SELECT E.DATA_BASE\n"
                  "  FROM ENCERRAMENTO_EXERCICIO E\n"
                  "  JOIN CONFIGURACAO_EXERCICIO C ON C.ID_CONFIGURACAO_EXERCICIO = E.ID_CONFIGURACAO_EXERCICIO\n"
                  " WHERE C.CODIGO_EMPRESA = :EMPRESA AND E.DATA_CANCELAMENTO IS NULL\n"
                  "   AND E.DATA_BASE >= :INICIO AND E.DATA_BASE <= :FIM\n"
                  " ORDER BY E.DATA_BASE",
                  c);
    enc.bind("EMPRESA", empresa).bind("INICIO", inicio).bind("FIM", fim);
    enc.exec();
    QVector<QDate> datas;
    while (enc.next())
        datas << enc.value(0).toDate();
    enc.close();

    db::Query ins("INSERT INTO CLAUSULA_IN (CHAVE, NUMERO, DATA, CARACTER) VALUES (:CHAVE, :NUMERO, :DATA, :CARACTER)",
                  c);
    for (const QDate& base : datas) {
        std::vector<ResultAccount> contas;
        QHash<qint64, size_t> at;
        db::Query q("SELECT C.CODIGO_CONTA_CONTABIL, C.CLASSIFICACAO,\n"
                    "       SUM(CASE WHEN S.DATA < :INICIO THEN S.TOTAL_DEBITO - S.TOTAL_CREDITO ELSE 0 END),\n"
                    "       SUM(CASE WHEN S.DATA < :DEPOIS THEN S.TOTAL_DEBITO - S.TOTAL_CREDITO ELSE 0 END)\n"
                    "  FROM CONTA_CONTABIL C\n"
                    "  LEFT JOIN SALDO_CONTA S ON S.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL AND S.DATA < :DEPOIS\n"
                    " WHERE C.CODIGO_EMPRESA = :EMPRESA AND C.GRUPO_CONTAS = 4\n"
                    " GROUP BY C.CODIGO_CONTA_CONTABIL, C.CLASSIFICACAO",
                    c);
        q.bind("EMPRESA", empresa).bind("INICIO", inicio).bind("DEPOIS", base.addDays(1));
        q.exec();
        while (q.next()) {
            at.insert(q.value(0).toLongLong(), contas.size());
            contas.push_back({q.value(0).toLongLong(), q.value(1).toString(), cents(q.value(2).toDouble()),
                              cents(q.value(3).toDouble())});
        }
        q.close();
        // The closing entries of that day are left out of the final balance.
        db::Query fe("SELECT I.CODIGO_CONTA_CONTABIL, SUM(CASE WHEN I.TIPO = 'D' THEN I.VALOR ELSE -I.VALOR END)\n"
                     "  FROM LANCAMENTO_CONTABIL L\n"
                     "  JOIN ITEM_LANCAMENTO_CONTABIL I ON I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL\n"
                     " WHERE L.CODIGO_EMPRESA = :EMPRESA AND L.ORIGEM = 9 AND L.DATA >= :BASE AND L.DATA < :DEPOIS\n"
                     " GROUP BY I.CODIGO_CONTA_CONTABIL",
                     c);
        fe.bind("EMPRESA", empresa).bind("BASE", base).bind("DEPOIS", base.addDays(1));
        fe.exec();
        while (fe.next()) {
            auto it = at.constFind(fe.value(0).toLongLong());
            if (it != at.constEnd())
                contas[*it].final_ = cents(contas[*it].final_ - fe.value(1).toDouble());
        }
        fe.close();
        std::sort(contas.begin(), contas.end(),
                  [](const ResultAccount& x, const ResultAccount& y) { return x.classificacao < y.classificacao; });
        for (size_t i = 0; i < contas.size(); ++i) {
            double inicial = 0, final_ = 0;
            for (size_t j = i; j < contas.size() && contas[j].classificacao.startsWith(contas[i].classificacao); ++j) {
                inicial += contas[j].inicial;
                final_ += contas[j].final_;
            }
            for (size_t j = i; j-- > 0 && contas[j].classificacao == contas[i].classificacao;) {
                inicial += contas[j].inicial;
                final_ += contas[j].final_;
            }
            const QString codigo = contas[i].classificacao.trimmed();
            for (const auto& [chave, valor] : {std::pair{20, cents(final_)}, std::pair{21, cents(inicial)}}) {
                if (valor == 0)
                    continue;
                ins.bind("CHAVE", chave).bind("NUMERO", valor).bind("DATA", base).bind("CARACTER", codigo);
                ins.exec();
            }
        }
    }
}

QVariant razaoSaldoAnterior(db::Connection& c, const QVariantList& a)
{
    const char* routine = "PKG_RAZAO_CONTABIL.SALDO_ANTERIOR";
    const QVariant de = arg(a, 0, routine), ate = arg(a, 1, routine);
    const QDate data = dateArg(a, 2, routine);
    const QVariant filial = arg(a, 3, routine);
    const QVariant empresa = arg(a, 12, routine);
    return postedBefore(c, "C.CODIGO_EMPRESA = :EMPRESA AND C.CONTA >= :DE AND C.CONTA <= :ATE",
                        {{"EMPRESA", empresa.toLongLong()}, {"DE", de.toLongLong()}, {"ATE", ate.toLongLong()}},
                        data, filial);
}

QVariant contraPartida(db::Connection& c, const QVariantList& a)
{
    const char* routine = "CONTRA_PARTIDA";
    db::Query q("SELECT COUNT(DISTINCT O.CODIGO_CONTA_CONTABIL), MIN(C.CLASSIFICACAO)\n"
                "  FROM ITEM_LANCAMENTO_CONTABIL O\n"
                "  JOIN CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = O.CODIGO_CONTA_CONTABIL\n"
                " WHERE O.ID_LANCAMENTO_CONTABIL = :LANCAMENTO\n"
                "   AND O.TIPO <> (SELECT I.TIPO FROM ITEM_LANCAMENTO_CONTABIL I\n"
                "                   WHERE I.ID_ITEM_LANCAMENTO_CONTABIL = :ITEM)",
                c);
    q.bind("LANCAMENTO", arg(a, 0, routine).toLongLong()).bind("ITEM", arg(a, 1, routine).toLongLong());
    if (!q.open())
        return QString();
    const int n = q.value(0).toInt();
    return n == 0 ? QString() : n == 1 ? q.value(1).toString().trimmed() : QString("DIVERSOS");
}

} // namespace

void registerAccountRoutines()
{
    Routines::add("PKG_CONTA_CONTABIL.NIVEL", [](db::Connection&, const QVariantList& a) -> QVariant {
        return nivel(arg(a, 0, "NIVEL").toString());
    });
    Routines::add("PKG_CONTA_CONTABIL.POSSUI_FILHOS", [](db::Connection& c, const QVariantList& a) -> QVariant {
        const QVariant n = db::Query::scalar("SELECT COUNT(*) FROM CONTA_CONTABIL WHERE SEQUENCIAL_PAI = :CONTA",
                                             {{"CONTA", arg(a, 0, "POSSUI_FILHOS").toLongLong()}}, c);
        return n.toLongLong() > 0 ? 1 : 0;
    });
    Routines::add("PKG_CONTA_CONTABIL.SALDO_ANTERIOR", [](db::Connection& c, const QVariantList& a) {
        return saldo(c, a, "SALDO_ANTERIOR", 0);
    });
    Routines::add("PKG_CONTA_CONTABIL.SALDO_ATUAL", [](db::Connection& c, const QVariantList& a) {
        return saldo(c, a, "SALDO_ATUAL", 1);
    });
    Routines::add("PKG_CONTA_CONTABIL.PLANO_CONTABIL_REFERENCIAL", planoReferencial);
    Routines::add("PKG_CONTA_CONTABIL.SALDO_CONTA_DRE", [](db::Connection& c, const QVariantList& a) -> QVariant {
        saldoContaDre(c, a);
        return QVariant();
    });
    Routines::add("PKG_RAZAO_CONTABIL.SALDO_ANTERIOR", razaoSaldoAnterior);
    Routines::add("PKG_LANCAMENTO_CONTABIL.CONTRA_PARTIDA", contraPartida);
}

} // namespace hostdb
