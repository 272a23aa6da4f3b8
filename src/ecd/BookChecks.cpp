#include "BookChecks.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

namespace ecd {

namespace {

[[noreturn]] void refuse(const QString& text)
{
    throw db::Error(QStringLiteral("Operação não permitida! ") + text);
}

QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

} // namespace

// Record 0000: the company and the city of the company's postal code.
void checkCompanyData(db::Connection& c, qint64 company, qint64 closingId)
{
    db::Query q("SELECT E.CEP, CEP.CEP AS CEP_CADASTRADO, CI.ID_CIDADE\n"
                "  FROM EMPRESA E\n"
                "  LEFT JOIN CEP ON CEP.CEP = E.CEP\n"
                "  LEFT JOIN CIDADE CI ON CI.ID_CIDADE = CEP.CODIGO_CIDADE\n"
                " WHERE E.CODIGO_EMPRESA = :EMPRESA",
                c);
    q.bind("EMPRESA", company);
    if (!q.open())
        refuse(closingId ? QString("A empresa %1 da apuração contábil %2 não está cadastrada: cadastre a empresa ou "
                                   "exclua a apuração.")
                               .arg(company)
                               .arg(closingId)
                         : QString("A empresa %1 não está cadastrada.").arg(company));
    const QString cep = text(q.value("CEP"));
    if (cep.isEmpty())
        refuse(QString("A empresa %1 não tem CEP: informe o CEP e a cidade no cadastro da empresa.").arg(company));
    if (q.value("CEP_CADASTRADO").isNull())
        refuse(QString("O CEP %1 da empresa %2 não está cadastrado: cadastre o CEP com a sua cidade ou corrija o CEP no "
                       "cadastro da empresa.")
                   .arg(cep)
                   .arg(company));
    if (q.value("ID_CIDADE").isNull())
        refuse(QString("O CEP %1 da empresa %2 não tem cidade cadastrada: informe a cidade do CEP no cadastro de CEPs.")
                   .arg(cep)
                   .arg(company));
}

namespace {

// Block K: the consolidated companies of a consolidated book, each with what its K100 line needs.
void checkConsolidation(db::Connection& c, qint64 closingId)
{
    if (db::Query::scalar("SELECT ESCRITURACAO_CONSOLIDADA FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = :ID",
                          {{"ID", closingId}}, c)
            .toInt() != 1)
        return;
    db::Query q("SELECT EC.CODIGO_EMPRESA, EC.PARTICIPACAO, EC.PERCENTUAL_CONSOLIDACAO,\n"
                "       E.CODIGO_EMPRESA AS CADASTRADA, E.RAZAO_SOCIAL, E.ID_PAIS, P.ID_PAIS AS PAIS,\n"
                "       P.NOME AS NOME_PAIS, P.CODIGO_BACEN\n"
                "  FROM ECD_EMPRESA_CONSOLIDADA EC\n"
                "  LEFT JOIN EMPRESA E ON E.CODIGO_EMPRESA = EC.CODIGO_EMPRESA\n"
                "  LEFT JOIN PAIS P ON P.ID_PAIS = E.ID_PAIS\n"
                " WHERE EC.ID_APURACAO_CONTABIL = :ID\n"
                " ORDER BY EC.ID_ECD_EMPRESA_CONSOLIDADA",
                c);
    q.bind("ID", closingId);
    q.exec();
    bool any = false;
    while (q.next()) {
        any = true;
        const QString code = text(q.value("CODIGO_EMPRESA"));
        if (q.value("CADASTRADA").isNull())
            refuse(QString("A empresa consolidada %1 não está cadastrada: cadastre a empresa ou retire-a das empresas "
                           "consolidadas da apuração.")
                       .arg(code));
        const QString name = code + " - " + text(q.value("RAZAO_SOCIAL"));
        if (q.value("PAIS").isNull())
            refuse(QString("A empresa consolidada %1 não tem país: informe o país no cadastro da empresa.").arg(name));
        if (q.value("CODIGO_BACEN").isNull())
            refuse(QString("O país %1 da empresa consolidada %2 não tem o código do Banco Central: informe-o no cadastro "
                           "de países.")
                       .arg(text(q.value("NOME_PAIS")), name));
        if (q.value("PARTICIPACAO").isNull())
            refuse(QString("A empresa consolidada %1 não tem o percentual de participação: informe-o nas empresas "
                           "consolidadas da apuração.")
                       .arg(name));
        if (q.value("PERCENTUAL_CONSOLIDACAO").isNull())
            refuse(QString("A empresa consolidada %1 não tem o percentual de consolidação: informe-o nas empresas "
                           "consolidadas da apuração.")
                       .arg(name));
    }
    if (!any)
        refuse("Escrituração consolidada sem empresas consolidadas: marque as empresas consolidadas ou desmarque a "
               "escrituração consolidada.");
}

} // namespace

void checkBookData(db::Connection& c, qint64 closingId, qint64 company, bool consolidation)
{
    if (db::Query::scalar("SELECT COUNT(*) FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = :ID",
                          {{"ID", closingId}}, c)
            .toInt() == 0)
        refuse(QString("A apuração contábil %1 não está cadastrada.").arg(closingId));
    checkCompanyData(c, company, closingId);
    if (consolidation)
        checkConsolidation(c, closingId);
}

}  // namespace ecd
