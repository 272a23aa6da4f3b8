#include "Fixture.h"

#include "platform/hostdb/Catalog.h"

namespace closingtest {

using db::Query;

void insereEmpresas(db::Connection& c)
{
    hostdb::loadCatalogs(c);
    const char* empresas[][4] = {
        {"1", "ALFA INDUSTRIA LTDA", "J", "11222333000181"},
        {"2", "BETA COMERCIO SA", "J", "44555666000110"},
        {"3", "ALFA FILIAL SUL", "J", "11222333000262"},
        {"4", "GAMA COLIGADA LTDA", "J", "77888999000105"},
    };
    for (const auto& e : empresas)
        Query::run("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, TIPO_PESSOA, CGC) VALUES (:C, :R, :T, :G)",
                   {{"C", QString(e[0]).toInt()}, {"R", e[1]}, {"T", e[2]}, {"G", e[3]}}, c);
    Query::run("INSERT INTO FILIAL (ID_FILIAL, CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL, CODIGO_FILIAL, COLIGADA)\n"
               "VALUES (1, 1, 3, 1, 0)", {}, c);
    Query::run("INSERT INTO FILIAL (ID_FILIAL, CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL, CODIGO_FILIAL, COLIGADA)\n"
               "VALUES (2, 1, 4, 2, 1)", {}, c);
}

double insereApuracao(double id, double empresa, const QDate& inicio, const QDate& fim, bool fechada,
                      const QVariantMap& extra)
{
    QVariantMap v = {{"ID_APURACAO_CONTABIL", id},
                     {"CODIGO_EMPRESA", empresa},
                     {"DATA_INICIAL", inicio},
                     {"DATA_FINAL", fim},
                     {"ECF_FORMA_APURACAO", "A"}};
    if (fechada) {
        v["DATA_FECHAMENTO"] = fim.addDays(10);
        v["USUARIO_FECHAMENTO"] = "FULANO";
    }
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        v[it.key()] = it.value();
    QStringList cols, params;
    QMap<QString, QVariant> binds;
    for (auto it = v.constBegin(); it != v.constEnd(); ++it) {
        cols << it.key();
        params << ":" + it.key();
        binds[it.key()] = it.value();
    }
    Query::run("INSERT INTO APURACAO_CONTABIL (" + cols.join(", ") + ") VALUES (" + params.join(", ") + ")", binds);
    return id;
}

QVariantMap completaParaFechar()
{
    return {{"ECF_FORMA_APURACAO", "A"},
            {"ECF_FORMA_TRIB_PER", "R"},
            {"ECF_MES_BAL_RED", "E"},
            {"ECF_CONTADOR_COD_QUALIF", 900},
            {"ECF_CONTADOR_CRC", "SP123456"},
            {"ECF_CONTADOR_CRC_UF", "SP"},
            {"ECF_CONTADOR_CRC_DATA", QDate(2030, 12, 31)},
            {"ECF_CONTADOR_RESP_LEGAL", "S"},
            {"ECF_PROCURADOR_COD_QUALIF", 309},
            {"ECD_FINALIDADE_ESCRITURACAO", 0}};
}

void grava(db::Dataset& t)
{
    db::Connection& c = t.connection();
    if (!c.inTransaction())
        c.startTransaction();
    try {
        t.post();
        t.applyUpdates();
        if (c.inTransaction())
            c.commit();
    } catch (...) {
        if (c.inTransaction())
            c.rollback();
        if (!t.isEditing())
            t.edit();
        throw;
    }
    t.commitUpdates();
}

void ClosingTest::SetUp()
{
    testsupport::DbTest::SetUp();
    if (IsSkipped())
        return;
    insereEmpresas(conn());
    dialogos = std::make_unique<ui::ScopedScriptedDialogs>();
    mainTable = std::make_unique<db::Dataset>(conn());
    closing::PreparaMainTable(*mainTable);
    regras = std::make_unique<closing::RegistroApuracao>(*mainTable, ambiente, ultimaApuracao);
}

void ClosingTest::TearDown()
{
    regras.reset();
    mainTable.reset();
    dialogos.reset();
    testsupport::DbTest::TearDown();
}

void ClosingTest::abre(double empresa)
{
    ambiente.empresa = empresa;
    mainTable->close();
    mainTable->bind("EMPRESA", empresa);
    mainTable->open();
}

void ClosingTest::altera(double id)
{
    ASSERT_TRUE(mainTable->locate("ID_APURACAO_CONTABIL", id));
    mainTable->edit();
}

void ClosingTest::preenche(const QVariantMap& valores)
{
    for (auto it = valores.constBegin(); it != valores.constEnd(); ++it)
        mainTable->setValue(it.key(), it.value());
}

QVariant ClosingTest::armazenado(double id, const QString& coluna)
{
    return Query::scalar("SELECT " + coluna + " FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = :ID", {{"ID", id}});
}

} // namespace closingtest
