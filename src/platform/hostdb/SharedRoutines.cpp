#include "SharedRoutines.h"

#include "Routines.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QStringList>

QString NomeEmpresa(double codigoEmpresa, db::Connection& c)
{
    if (codigoEmpresa <= 0)
        return "<Todas>";
    db::Query q("SELECT RAZAO_SOCIAL FROM EMPRESA WHERE CODIGO_EMPRESA = :CODIGO", c);
    q.bind("CODIGO", codigoEmpresa);
    return q.open() ? q.value(0).toString().toUpper() : QString();
}

QImage LogotipoEmpresa(db::Connection& c)
{
    try {
        db::Query q("SELECT LOGOTIPO FROM EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA", c);
        q.bind("EMPRESA", EmpresaAtual(c));
        if (!q.open() || q.value(0).isNull())
            return QImage();
        return QImage::fromData(q.value(0).toByteArray());
    } catch (...) {
        return QImage();
    }
}

QString UsuarioBanco(db::Connection& c)
{
    return db::Query::scalar("SELECT " + c.dialect().userExpr() + " AS USUARIO", {}, c).toString();
}

QVariant EmpresaAtual(db::Connection& c)
{
    return hostdb::Routines::call("ORVEX.PKG_ORVEX.GET_EMPRESA", {}, c).toInt();
}

QDateTime DataServidor(db::Connection& c)
{
    QVariant v = db::Query::scalar("SELECT " + c.dialect().nowExpr() + " AS DATA", {}, c);
    QDateTime dt = db::Query::fromDatabase(db::FieldType::DateTime, v).toDateTime();
    return dt;
}

int EmpresaMatriz(double codigoEmpresa, db::Connection& c)
{
    db::Query q("SELECT CODIGO_EMPRESA, 1 AS ORDEM FROM FILIAL WHERE CODIGO_EMPRESA_FILIAL = :CODIGO\n"
                "UNION\n"
                "SELECT CODIGO_EMPRESA, 2 AS ORDEM FROM EMPRESA WHERE CODIGO_EMPRESA = :CODIGO\n"
                "ORDER BY 2",
                c);
    q.bind("CODIGO", codigoEmpresa);
    return q.open() ? q.value(0).toInt() : 0;
}

QVariant BuscaValor(const QString& tabela, const QString& coluna, const QString& colunaChave,
                    const QVariant& valorChave, const QString& condicaoExtra, db::Connection& c)
{
    QString sql = "SELECT " + coluna + " FROM " + tabela + " WHERE " + colunaChave + " = :1";
    if (!condicaoExtra.isEmpty())
        sql += "\nAND (" + condicaoExtra + ")";
    db::Query q(sql, c);
    q.bind("1", valorChave.isNull() ? QVariant() : QVariant(valorChave.toString()));
    return q.open() ? q.value(0) : QVariant();
}

double ProximoSequencial(const QString& sequencia, db::Connection& c)
{
    const QString nome = sequencia.trimmed();
    try {
        if (nome.isEmpty())
            throw db::Error("empty");
        return c.dialect().nextValue(c.qt(), nome);
    } catch (const db::Error&) {
        // PostgreSQL aborts a running transaction on the failed look-up; SQLite just finds no row.
        throw db::Error("Sequence " + nome + " não existe!");
    }
}

void LimpaClausulaIn(int chave, db::Connection& c)
{
    db::Query q("DELETE FROM CLAUSULA_IN WHERE CHAVE = :CHAVE", c);
    q.bind("CHAVE", chave);
    q.exec();
}

void InsereClausulaIn(int chave, const QVariant& valor, db::Connection& c)
{
    QString coluna;
    QVariant dado = valor;
    switch (valor.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::UChar:
    case QMetaType::SChar:
        coluna = "NUMERO";
        dado = valor.toDouble();
        break;
    case QMetaType::QDate:
        coluna = "DATA";
        break;
    case QMetaType::QDateTime:
        coluna = "DATA";
        dado = valor.toDateTime().date();
        break;
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
        coluna = "CARACTER";
        dado = valor.toString();
        break;
    default:
        throw db::Error("Tipo de dado inválido!");
    }
    db::Query q("INSERT INTO CLAUSULA_IN ( CHAVE , " + coluna + ") VALUES ( :CHAVE , :DADOS )", c);
    q.bind("CHAVE", chave).bind("DADOS", dado);
    q.exec();
}

QString LeParametrosSessao(db::Connection& c)
{
    QStringList linhas;
    db::Query q("SELECT NAME, C_VALUE FROM ORVEX_SESSION WHERE NAME LIKE :PADRAO ORDER BY N_VALUE", c);
    q.bind("PADRAO", "*BDE*%");
    q.exec();
    while (q.next())
        linhas << q.value(0).toString().remove("*BDE*") + "=" + q.value(1).toString();
    q.close();
    db::Query d("DELETE FROM ORVEX_SESSION WHERE NAME LIKE :PADRAO", c);
    d.bind("PADRAO", "*BDE*%");
    d.exec();
    return linhas.join("\n");
}

QVariant Iif(const QVariant& condicao, const QVariant& seVerdadeiro, const QVariant& seFalso)
{
    return condicao.toBool() ? seVerdadeiro : seFalso;
}
