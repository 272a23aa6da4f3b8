#include "EcdFixture.h"

#include "platform/db/Query.h"

#include <QDate>
#include <QFile>
#include <cmath>

namespace ecdtest {

void insert(const QString& table, const QVariantMap& values)
{
    QStringList cols, params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols << it.key();
        params << ":" + it.key();
    }
    db::Query q("INSERT INTO " + table + " (" + cols.join(", ") + ") VALUES (" + params.join(", ") + ")");
    for (auto it = values.begin(); it != values.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
}

namespace {

void account(int id, int company, const QString& cls, const QString& desc, int group, int parent,
             const QVariantMap& extra = {})
{
    QVariantMap v{{"CODIGO_CONTA_CONTABIL", id}, {"CODIGO_EMPRESA", company}, {"CLASSIFICACAO", cls},
                  {"DESCRICAO", desc}, {"GRUPO_CONTAS", group}, {"ATIVA", 1}, {"CONTA", 1000 + id}};
    if (parent)
        v["SEQUENCIAL_PAI"] = parent;
    for (auto it = extra.begin(); it != extra.end(); ++it)
        v[it.key()] = it.value();
    insert("CONTA_CONTABIL", v);
}

int nextItem = 1;

void entry(int id, int company, const QDate& date, int history, const QString& doc, int origem,
           const QList<QVariantList>& items, const QVariantMap& extra = {})
{
    QVariantMap v{{"ID_LANCAMENTO_CONTABIL", id}, {"CODIGO_EMPRESA", company}, {"DATA", date},
                  {"ID_HISTORICO", history}, {"DOCUMENTO", doc}, {"ORIGEM", origem}, {"SEQUENCIAL_DIA", 1}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        v[it.key()] = it.value();
    insert("LANCAMENTO_CONTABIL", v);
    // item: account, D/C, value, branch (null = head office), cost object
    for (const QVariantList& it : items)
        insert("ITEM_LANCAMENTO_CONTABIL", {{"ID_ITEM_LANCAMENTO_CONTABIL", nextItem++},
                                            {"ID_LANCAMENTO_CONTABIL", id},
                                            {"CODIGO_CONTA_CONTABIL", it[0]},
                                            {"TIPO", it[1]},
                                            {"VALOR", it[2]},
                                            {"ID_FILIAL", it.value(3)},
                                            {"CODIGO_OBJETO_CUSTO", it.value(4)}});
}

} // namespace

void buildFixture()
{
    nextItem = 1;
    insert("PAIS", {{"ID_PAIS", 1}, {"NOME", "BRASIL"}, {"CODIGO_BACEN", 1058}});
    insert("CIDADE", {{"ID_CIDADE", 1}, {"NOME", "SAO PAULO"}, {"UF", "SP"}, {"CODIGO_MUNICIPIO_IBGE", 3550308}});
    insert("CEP", {{"CEP", "01310-100"}, {"CODIGO_CIDADE", 1}});
    insert("EMPRESA", {{"CODIGO_EMPRESA", 1}, {"RAZAO_SOCIAL", "ALFA COMERCIO LTDA"}, {"CGC", "12.345.678/0001-90"},
                       {"UF", "SP"}, {"INSCRICAO_ESTADUAL", "123.456.789.110"}, {"INSCRICAO_MUNICIPAL", "9876"},
                       {"CEP", "01310-100"}, {"CIDADE", "SAO PAULO"}, {"NUMERO_REGISTRO", "35212345678901"},
                       {"DATA_REGISTRO", QDate(2010, 5, 10)}, {"EMPRESA_GRANDE_PORTE", 0},
                       {"FORMA_ESCRITURACAO_SPED", "G"}, {"ID_PAIS", 1}});
    insert("EMPRESA", {{"CODIGO_EMPRESA", 2}, {"RAZAO_SOCIAL", "ALFA FILIAL RJ"}, {"CGC", "12.345.678/0002-71"},
                       {"UF", "RJ"}, {"INSCRICAO_ESTADUAL", "77.888.999"}, {"FORMA_ESCRITURACAO_SPED", "G"}});
    insert("EMPRESA", {{"CODIGO_EMPRESA", 3}, {"RAZAO_SOCIAL", "BETA INDUSTRIA SA"}, {"CGC", "98.765.432/0001-10"},
                       {"UF", "MG"}, {"INSCRICAO_ESTADUAL", "ISENTO"}, {"FORMA_ESCRITURACAO_SPED", "G"},
                       {"ID_PAIS", 1}});
    insert("FILIAL", {{"ID_FILIAL", 1}, {"CODIGO_EMPRESA", 1}, {"CODIGO_EMPRESA_FILIAL", 2}, {"CODIGO_FILIAL", 1},
                      {"COLIGADA", 0}, {"ATIVO", 1}});
    insert("FILIAL", {{"ID_FILIAL", 2}, {"CODIGO_EMPRESA", 1}, {"CODIGO_EMPRESA_FILIAL", 2}, {"CODIGO_FILIAL", 2},
                      {"COLIGADA", 0}, {"ATIVO", 0}});

    account(101, 1, "1", "ATIVO", 1, 0);
    account(102, 1, "1.1", "CIRCULANTE", 1, 101);
    account(103, 1, "1.1.01", "CAIXA", 1, 102, {{"DATA_CRIACAO", QDate(2020, 1, 15)}});
    account(104, 1, "1.1.02", "BANCOS", 1, 102, {{"DATA_CRIACAO", QDate(2024, 2, 1)}, {"ORIGEM_ANALITICA", "B"}});
    account(201, 1, "2", "PASSIVO", 2, 0);
    account(202, 1, "2.1", "CIRCULANTE", 2, 201);
    account(203, 1, "2.1.01", "FORNECEDORES", 2, 202, {{"ORIGEM_ANALITICA", "F"}});
    account(301, 1, "3", "PATRIMONIO LIQUIDO", 3, 0);
    account(302, 1, "3.1", "CAPITAL", 3, 301);
    account(303, 1, "3.1.01", "CAPITAL SOCIAL", 3, 302);
    account(304, 1, "3.1.02", "LUCROS ACUMULADOS", 3, 302);
    account(401, 1, "4", "RESULTADO", 4, 0);
    account(402, 1, "4.1", "RECEITAS", 4, 401, {{"TIPO_CLASSIFICACAO", "R"}});
    account(403, 1, "4.1.01", "VENDAS", 4, 402, {{"TIPO_CLASSIFICACAO", "R"}});
    account(404, 1, "4.2", "DESPESAS", 4, 401, {{"TIPO_CLASSIFICACAO", "D"}});
    account(405, 1, "4.2.01", "ALUGUEL", 4, 404, {{"TIPO_CLASSIFICACAO", "D"}});
    account(501, 3, "1", "ATIVO BETA", 1, 0);
    account(502, 3, "1.01", "CAIXA BETA", 1, 501);
    account(503, 3, "2", "PASSIVO BETA", 2, 0);
    account(504, 3, "2.01", "EMPRESTIMOS", 2, 503);

    insert("PLANO_CONTAS_REFERENCIAL", {{"ID_PLANO_CONTAS_REFERENCIAL", 1}, {"CODIGO", "1.01.01.01.01"},
                                        {"DESCRICAO", "Caixa"}, {"TIPO", "A"},
                                        {"DATA_INICIO_VALIDADE", QDate(2014, 1, 1)}});
    insert("CONTA_CONTABIL_REFERENCIAL", {{"ID_CONTA_CONTABIL_REFERENCIAL", 1}, {"CODIGO_CONTA_CONTABIL", 103},
                                          {"ID_PLANO_CONTAS_REFERENCIAL", 1}});

    insert("HISTORICO", {{"ID_HISTORICO", 1}, {"CODIGO_HISTORICO", "001"}, {"DESCRICAO", "VENDA A VISTA"},
                         {"ENVIA_NUM_LANC_ECD", 0}});
    insert("HISTORICO", {{"ID_HISTORICO", 2}, {"CODIGO_HISTORICO", "A|B"}, {"DESCRICAO", "PAGAMENTO ALUGUEL"},
                         {"ENVIA_NUM_LANC_ECD", 1}});
    insert("HISTORICO", {{"ID_HISTORICO", 3}, {"CODIGO_HISTORICO", "099"}, {"DESCRICAO", "ENCERRAMENTO DO EXERCICIO"},
                         {"ENVIA_NUM_LANC_ECD", 0}});
    insert("HISTORICO", {{"ID_HISTORICO", 4}, {"CODIGO_HISTORICO", "002"}, {"DESCRICAO", "APORTE DE CAPITAL"},
                         {"ENVIA_NUM_LANC_ECD", 0}});
    insert("OBJETO_CUSTO", {{"CODIGO_OBJETO_CUSTO", 10}, {"DESCRICAO", "ADMINISTRATIVO"}});

    entry(10, 1, QDate(2022, 3, 1), 4, "C-1", 0, {{103, "D", 1000.0}, {303, "C", 1000.0}});
    entry(900, 1, QDate(2022, 5, 10), 4, "X-1", 0, {{104, "D", 50.0}, {303, "C", 50.0}});
    entry(1001, 1, QDate(2023, 12, 5), 1, "D-1", 0, {{103, "D", 500.5}, {403, "C", 500.5}},
          {{"COMPLEMENTO", "NF 123"}});
    entry(1002, 1, QDate(2023, 12, 10), 2, "D-2", 0, {{405, "D", 200.0, 1, 10}, {104, "C", 200.0, 1}});
    entry(1004, 1, QDate(2023, 12, 31), 3, "ENC-2023", 9,
          {{403, "D", 500.5}, {405, "C", 200.0, 1}, {304, "C", 300.5}});
    entry(2001, 3, QDate(2023, 12, 15), 1, "B-1", 0, {{502, "D", 300.0}, {504, "C", 300.0}});
    db::Query::run("INSERT INTO SALDO_CONTA (CODIGO_CONTA_CONTABIL, DATA, ID_FILIAL, TOTAL_DEBITO, TOTAL_CREDITO)\n"
                   "SELECT I.CODIGO_CONTA_CONTABIL, L.DATA, I.ID_FILIAL,\n"
                   "       SUM(CASE WHEN I.TIPO = 'D' THEN I.VALOR ELSE 0 END),\n"
                   "       SUM(CASE WHEN I.TIPO = 'C' THEN I.VALOR ELSE 0 END)\n"
                   "  FROM ITEM_LANCAMENTO_CONTABIL I\n"
                   "  JOIN LANCAMENTO_CONTABIL L ON L.ID_LANCAMENTO_CONTABIL = I.ID_LANCAMENTO_CONTABIL\n"
                   " GROUP BY I.CODIGO_CONTA_CONTABIL, L.DATA, I.ID_FILIAL");

    insert("CONFIGURACAO_EXERCICIO", {{"ID_CONFIGURACAO_EXERCICIO", 1}, {"CODIGO_EMPRESA", 1},
                                      {"DATA_INICIO", QDate(2023, 1, 1)}, {"DATA_FINAL", QDate(2023, 12, 31)},
                                      {"CONTADOR_NOME", "OUTRA PESSOA"}});
    insert("CONFIGURACAO_EXERCICIO", {{"ID_CONFIGURACAO_EXERCICIO", 3}, {"CODIGO_EMPRESA", 1},
                                      {"DATA_INICIO", QDate(2023, 12, 1)}, {"DATA_FINAL", QDate(2023, 12, 31)},
                                      {"CONTADOR_NOME", "MARIA CONTADORA"}});
    insert("ENCERRAMENTO_EXERCICIO", {{"ID_ENCERRAMENTO_EXERCICIO", 1}, {"ID_CONFIGURACAO_EXERCICIO", 1},
                                      {"DATA_BASE", QDate(2023, 12, 31)}, {"ID_LANCAMENTO_CONTABIL", 1004}});

    insert("ECF_TABELA_CODIGO", {{"ID_ECF_TABELA_CODIGO", 1}, {"TABELA", "QUALIF_ASSINANTE"}, {"CODIGO", "900"},
                                 {"DESCRICAO", "Contador"}});
    insert("ECF_TABELA_CODIGO", {{"ID_ECF_TABELA_CODIGO", 2}, {"TABELA", "QUALIF_ASSINANTE"}, {"CODIGO", "203"},
                                 {"DESCRICAO", "Diretor"}});
    insert("ECF_TABELA_CODIGO", {{"ID_ECF_TABELA_CODIGO", 3}, {"TABELA", "QUALIF_ASSINANTE"}, {"CODIGO", "910"},
                                 {"DESCRICAO", QString::fromUtf8("Contabilista responsável pelo termo de verificação")}});

    for (int id : {1, 2}) {
        insert("APURACAO_CONTABIL",
               {{"ID_APURACAO_CONTABIL", id}, {"CODIGO_EMPRESA", 1}, {"DATA_INICIAL", QDate(2023, 12, 1)},
                {"DATA_FINAL", QDate(2023, 12, 31)}, {"DATA_FECHAMENTO", QDate(2024, 1, 10)},
                {"USUARIO_FECHAMENTO", "ANA"}, {"ECD_FINALIDADE_ESCRITURACAO", 0}, {"ECF_SIT_ESPECIAL", 0},
                {"ECF_IND_SIT_INI_PER", 0}, {"ECF_ECD_TIPO", 0}, {"ESCRITURACAO_CONSOLIDADA", id == 2 ? 1 : 0},
                {"INDICADOR_MUDANCA_PLANO_CONTAS", 0}, {"CODIGO_PLANO_REFERENCIAL", 1},
                {"ECF_CONTADOR_NOME", "MARIA CONTADORA"}, {"ECF_CONTADOR_CNPJ_CPF", "12345678909"},
                {"ID_ECF_COD_QUALIFICACAO", 1}, {"ECF_CONTADOR_COD_QUALIF", 900}, {"ECF_CONTADOR_CRC", "SP123456"},
                {"ECF_CONTADOR_CRC_UF", "SP"}, {"ECF_CONTADOR_CRC_DATA", QDate(2025, 6, 30)},
                {"ECF_CONTADOR_EMAIL", "maria@alfa.com"}, {"ECF_CONTADOR_FONE", "1133334444"},
                {"ECF_CONTADOR_RESP_LEGAL", "N"}, {"ECF_PROCURADOR_NOME", "JOAO DIRETOR"},
                {"ECF_PROCURADOR_CNPJ_CPF", "98765432100"}, {"ID_ECF_PROC_COD_QUALIFICACAO", 2},
                {"ECF_PROCURADOR_COD_QUALIF", 203}, {"ECF_PROCURADOR_RESP_LEGAL", "S"}});
    }
    insert("LANCAMENTO_EXTEMPORANEO", {{"ID_LANCAMENTO_EXTEMPORANEO", 1}, {"ID_APURACAO_CONTABIL", 1},
                                       {"ID_LANCAMENTO_CONTABIL", 900}, {"MOTIVO", "LANCAMENTO ESQUECIDO"}});
    insert("ECD_EMPRESA_CONSOLIDADA", {{"ID_ECD_EMPRESA_CONSOLIDADA", 1}, {"ID_APURACAO_CONTABIL", 2},
                                       {"CODIGO_EMPRESA", 1}, {"DATA_INICIAL", QDate(2023, 12, 1)},
                                       {"DATA_FINAL", QDate(2023, 12, 31)}, {"PARTICIPACAO", 100.0},
                                       {"PERCENTUAL_CONSOLIDACAO", 100.0}});
    insert("ECD_EMPRESA_CONSOLIDADA", {{"ID_ECD_EMPRESA_CONSOLIDADA", 2}, {"ID_APURACAO_CONTABIL", 2},
                                       {"CODIGO_EMPRESA", 3}, {"DATA_INICIAL", QDate(2023, 12, 1)},
                                       {"DATA_FINAL", QDate(2023, 12, 31)}, {"PARTICIPACAO", 60.5},
                                       {"PERCENTUAL_CONSOLIDACAO", 100.0}});
    insert("ECD_CONTA_CONSOLIDADA", {{"ID_ECD_CONTA_CONSOLIDADA", 1}, {"ID_APURACAO_CONTABIL", 2},
                                     {"CODIGO_CONTA_CONTABIL", 103}, {"CODIGO_EMPRESA", 3}, {"CONTA_CONSOLIDADA", 502}});
    insert("ECD_VALOR_ELIMINADO", {{"ID_ECD_VALOR_ELIMINADO", 1}, {"ID_APURACAO_CONTABIL", 2},
                                   {"CODIGO_CONTA_CONTABIL", 104}, {"EMPRESA_PARTICIPANTE", 3},
                                   {"CONTRA_PARTIDA", 203}, {"VALOR", 10.0}, {"TIPO", "D"}});
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList fileLines(const QString& path)
{
    QStringList out = QString::fromLatin1(fileBytes(path)).split("\r\n");
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

QStringList only(const QStringList& lines, const QStringList& records)
{
    QStringList out;
    for (const QString& l : lines)
        if (records.contains(l.section('|', 1, 1)))
            out << l;
    return out;
}

namespace {

qint64 cents(const QString& field)
{
    return qint64(std::llround(QString(field).replace(',', '.').toDouble() * 100.0));
}

std::vector<std::pair<QDate, QDate>> monthsOf(const QStringList& lines)
{
    std::vector<std::pair<QDate, QDate>> months;
    for (const QString& l : only(lines, {"I150"}))
        months.emplace_back(QDate::fromString(l.section('|', 2, 2), "ddMMyyyy"),
                            QDate::fromString(l.section('|', 3, 3), "ddMMyyyy"));
    return months;
}

} // namespace

MonthlySums monthlyI155(const QStringList& lines)
{
    MonthlySums out;
    QDate month;
    for (const QString& l : only(lines, {"I150", "I155"})) {
        if (l.startsWith("|I150|"))
            month = QDate::fromString(l.section('|', 2, 2), "ddMMyyyy");
        else
            out[{month, l.section('|', 2, 2)}] = {cents(l.section('|', 6, 6)), cents(l.section('|', 7, 7))};
    }
    return out;
}

MonthlySums monthlyI250(const QStringList& lines)
{
    const auto months = monthsOf(lines);
    MonthlySums out;
    QDate month;
    for (const QString& l : only(lines, {"I200", "I250"})) {
        if (l.startsWith("|I200|")) {
            const QDate day = QDate::fromString(l.section('|', 3, 3), "ddMMyyyy");
            month = QDate();
            for (const auto& [first, last] : months)
                if (day >= first && day <= last)
                    month = first;
            continue;
        }
        auto& s = out[{month, l.section('|', 2, 2).trimmed()}];
        (l.section('|', 5, 5) == "D" ? s.first : s.second) += cents(l.section('|', 4, 4));
    }
    return out;
}

} // namespace ecdtest
