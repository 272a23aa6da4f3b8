#include "FixtureEcf.h"

#include "platform/db/Query.h"
#include "platform/hostdb/Routines.h"

#include <QDate>
#include <QMap>
#include <tuple>

using db::Query;

namespace fixture {

namespace {

void run(const QString& sql, const QMap<QString, QVariant>& p = {}) { Query::run(sql, p); }

QVariant nulo() { return QVariant(); }
QVariant data(int a, int m, int d) { return QDate(a, m, d); }

void conta(int id, const QString& cls, const QString& desc, int grupo, QVariant pai, QVariant ref,
           QVariant criada = data(2015, 1, 1))
{
    run("INSERT INTO CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, CLASSIFICACAO, DESCRICAO,\n"
        "  SEQUENCIAL_PAI, ATIVA, GRUPO_CONTAS, DATA_CRIACAO) VALUES (:ID, 1, :ID, :CLS, :DESC, :PAI, 1, :G, :CRIADA)",
        {{"ID", id}, {"CLS", cls}, {"DESC", desc}, {"PAI", pai}, {"G", grupo}, {"CRIADA", criada}});
    if (!ref.isNull())
        run("INSERT INTO CONTA_CONTABIL_REFERENCIAL (ID_CONTA_CONTABIL_REFERENCIAL, CODIGO_CONTA_CONTABIL,\n"
            "  ID_PLANO_CONTAS_REFERENCIAL) VALUES (:ID, :ID, :REF)",
            {{"ID", id}, {"REF", ref}});
}

void referencial(int id, const QString& codigo, const QString& desc, const QString& tipo, QVariant fim = {})
{
    run("INSERT INTO PLANO_CONTAS_REFERENCIAL (ID_PLANO_CONTAS_REFERENCIAL, CODIGO, DESCRICAO, TIPO,\n"
        "  DATA_INICIO_VALIDADE, DATA_FIM_VALIDADE) VALUES (:ID, :C, :D, :T, :I, :F)",
        {{"ID", id}, {"C", codigo}, {"D", desc}, {"T", tipo}, {"I", data(2015, 1, 1)},
         {"F", fim.isNull() ? QVariant(QMetaType(QMetaType::QDate)) : fim}});
}

struct Item {
    int conta;
    const char* tipo;
    double valor;
    int filial;  // 0: head office
};

// An entry with its items and the daily totals it makes.
QMap<std::tuple<int, QDate, int>, std::pair<double, double>> saldos;
int proximoItem = 1;

void lancamento(int id, QDate dia, int origem, std::initializer_list<Item> itens)
{
    run("INSERT INTO LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, CODIGO_EMPRESA, DATA, ORIGEM, VALOR)\n"
        "VALUES (:ID, 1, :DATA, :ORIGEM, 0)",
        {{"ID", id}, {"DATA", dia}, {"ORIGEM", origem}});
    for (const Item& i : itens) {
        run("INSERT INTO ITEM_LANCAMENTO_CONTABIL (ID_ITEM_LANCAMENTO_CONTABIL, ID_LANCAMENTO_CONTABIL,\n"
            "  CODIGO_CONTA_CONTABIL, ID_FILIAL, TIPO, VALOR) VALUES (:ID, :L, :C, :F, :T, :V)",
            {{"ID", proximoItem++}, {"L", id}, {"C", i.conta}, {"F", i.filial ? QVariant(i.filial) : QVariant()},
             {"T", i.tipo}, {"V", i.valor}});
        auto& s = saldos[{i.conta, dia, i.filial}];
        (QString(i.tipo) == "D" ? s.first : s.second) += i.valor;
    }
}

void apuracao(int id, int empresa, QDate ini, QDate fim, const char* forma, int tributacao, const char* tribPer,
              QVariant mesBalRed, const char* tipEscPre, bool fechada, QVariant justificativa = {})
{
    run("INSERT INTO APURACAO_CONTABIL (ID_APURACAO_CONTABIL, CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL,\n"
        "  USUARIO_FECHAMENTO, DATA_FECHAMENTO, ECF_RETIFICADORA, ECF_ECD_TIPO, ECF_SIT_ESPECIAL,\n"
        "  ECF_IND_SIT_INI_PER, ECF_OPT_REFIS, ECF_OPT_PAES, ECF_FORMA_TRIBUTACAO, ECF_FORMA_APURACAO,\n"
        "  ECF_COD_QUALIF_PJ, ECF_FORMA_TRIB_PER, ECF_MES_BAL_RED, ECF_TIP_ESC_PRE, ECF_IND_ALIQ_CSLL,\n"
        "  ECF_IND_REC_RECEITA, ECF_IND_AVAL_ESTOQ, ECF_JUSTITICATIVA_DIFERENCA,\n"
        "  ECF_CONTADOR_NOME, ECF_CONTADOR_CNPJ_CPF, ECF_CONTADOR_COD_QUALIF, ECF_CONTADOR_CRC,\n"
        "  ECF_CONTADOR_EMAIL, ECF_CONTADOR_FONE, ECF_PROCURADOR_NOME, ECF_PROCURADOR_CNPJ_CPF,\n"
        "  ECF_PROCURADOR_COD_QUALIF)\n"
        "VALUES (:ID, :EMPRESA, :INI, :FIM, :USUARIO, :FECHAMENTO, 'N', 0, 0, 0, 'N', 'N', :TRIB, :FORMA, '01',\n"
        "  :TRIBPER, :MES, :TIPESC, '1', 2, 1, :JUST, 'Maria Contadora', '12345678909', 900, 'SP123456',\n"
        "  'maria@exemplo.com.br', '11999990000', 'João Diretor', '98765432100', 203)",
        {{"ID", id}, {"EMPRESA", empresa}, {"INI", ini}, {"FIM", fim},
         {"USUARIO", fechada ? QVariant("ORVEX") : QVariant()},
         {"FECHAMENTO", fechada ? QVariant(QDate(2023, 1, 10)) : QVariant(QMetaType(QMetaType::QDate))},
         {"TRIB", tributacao}, {"FORMA", forma}, {"TRIBPER", tribPer}, {"MES", mesBalRed}, {"TIPESC", tipEscPre},
         {"JUST", justificativa}});
    // The questionnaire: every answer "N".
    for (const char* c : {"ECF_IND_ADM_FUN_CLU", "ECF_IND_PART_CONS", "ECF_IND_OP_EXT", "ECF_IND_OP_VINC",
                          "ECF_IND_PJ_ENQUAD", "ECF_IND_PART_EXT", "ECF_IND_ATIV_RURAL", "ECF_IND_LUC_EXP",
                          "ECF_IND_RED_ISEN", "ECF_IND_FIN", "ECF_IND_PART_COLIG", "ECF_IND_REC_EXT",
                          "ECF_IND_ATIV_EXT", "ECF_IND_PGTO_EXT", "ECF_IND_ECOM_TI", "ECF_IND_ROY_REC",
                          "ECF_IND_ROY_PAG", "ECF_IND_REND_SERV", "ECF_IND_PGTO_REM", "ECF_IND_INOV_TEC",
                          "ECF_IND_CAP_INF", "ECF_IND_PJ_HAB", "ECF_IND_POLO_AM", "ECF_IND_ZON_EXP",
                          "ECF_IND_AREA_COM"})
        run(QString("UPDATE APURACAO_CONTABIL SET %1 = 'N' WHERE ID_APURACAO_CONTABIL = :ID").arg(c), {{"ID", id}});
}

int linha(const QString& tabela, int apuracao, QDate ini, int tipo)
{
    return Query::scalar(QString("SELECT ID_%1 FROM %1 WHERE ID_APURACAO_CONTABIL = :A AND DATA_INICIAL = :I "
                                 "AND ID_TIPO_%2 = :T")
                             .arg(tabela, tabela == "APURACAO_L210" ? QString("LANCAMENTO_L210")
                                                                     : "LANCAMENTO_" + tabela.mid(9)),
                         {{"A", apuracao}, {"I", ini}, {"T", tipo}})
        .toInt();
}

int proximaChave = 1000;

void contaLinha(const QString& livro, int idLinha, int conta, double valor, const char* tipo,
                std::initializer_list<int> lancamentos)
{
    const int id = ++proximaChave;
    run(QString("INSERT INTO APURACAO_%1_CONTAS (ID_APURACAO_%1_CONTAS, ID_APURACAO_%1, CODIGO_CONTA_CONTABIL, "
                "VALOR, TIPO) VALUES (:ID, :L, :C, :V, :T)").arg(livro),
        {{"ID", id}, {"L", idLinha}, {"C", conta}, {"V", valor}, {"T", tipo}});
    for (int n : lancamentos)
        run(QString("INSERT INTO APURACAO_%1_LANCAMENTOS (ID_APURACAO_%1_LANCAMENTOS, ID_APURACAO_%1_CONTAS, "
                    "NUMERO_LANCAMENTO) VALUES (:ID, :C, :N)").arg(livro),
            {{"ID", ++proximaChave}, {"C", id}, {"N", n}});
}

void parteB(const QString& livro, int idLinha, int contaB, double valor, const char* tipo)
{
    const QString fk = livro == "LALUR" ? "ID_APURACAO_LALUR_C_PARTEB" : "ID_APURACAO_LACS_CONTAS_PARTEB";
    run(QString("INSERT INTO APURACAO_%1_LANC_PARTEB (ID_APURACAO_%1_LANC_PARTEB, ID_APURACAO_%1, %2, VALOR, TIPO) "
                "VALUES (:ID, :L, :B, :V, :T)").arg(livro, fk),
        {{"ID", ++proximaChave}, {"L", idLinha}, {"B", contaB}, {"V", valor}, {"T", tipo}});
}

void contaParteB(int id, int apuracao, const char* codigo, const char* desc, QVariant criada, QVariant tabela,
                 QVariant limite, double saldo, const char* tipo, QVariant cnpj, QVariant tributo)
{
    run("INSERT INTO APURACAO_LALUR_CONTAS_PARTEB (ID_LALUR_CONTAS_PARTEB, ID_APURACAO_CONTABIL, CODIGO_CONTA,\n"
        "  DESCRICAO, DATA_CRIACAO, ID_APURACAO_LALUR_TABELA_RFB, DATA_LIMITE, SALDO_INICIAL, TIPO, CNPJ, TIPO_TRIBUTO)\n"
        "VALUES (:ID, :A, :COD, :DESC, :CRIADA, :TAB, :LIM, :SALDO, :TIPO, :CNPJ, :TRIB)",
        {{"ID", id}, {"A", apuracao}, {"COD", codigo}, {"DESC", desc},
         {"CRIADA", criada.isNull() ? QVariant(QMetaType(QMetaType::QDate)) : criada}, {"TAB", tabela},
         {"LIM", limite.isNull() ? QVariant(QMetaType(QMetaType::QDate)) : limite}, {"SALDO", saldo},
         {"TIPO", tipo}, {"CNPJ", cnpj}, {"TRIB", tributo}});
}

} // namespace

void criaEmpresaExemplo()
{
    saldos.clear();
    proximoItem = 1;
    proximaChave = 1000;

    run("INSERT INTO CIDADE (ID_CIDADE, NOME, UF, CODIGO_MUNICIPIO_IBGE) VALUES (1, 'São Paulo', 'SP', 3550308)");
    run("INSERT INTO CEP (CEP, LOGRADOURO, BAIRRO, CODIGO_CIDADE) VALUES ('01310-100', 'Av Paulista', 'Bela Vista', 1)");
    run("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, CEP, ENDERECO, NUMERO, BAIRRO, UF, E_MAIL,\n"
        "  NATUREZA_ESTABELECIMENTO, CNAE) VALUES (1, :NOME, '12.345.678/0001-95', '01310-100', 'Av Paulista',\n"
        "  '1000', 'Bela Vista', 'SP', 'contato@exemplo.com.br', '2062', '2222200')",
        {{"NOME", QString::fromUtf8(NomeEmpresa)}});
    run("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (2, 'Filial Exemplo', '12.345.678/0002-76')");
    run("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (3, 'Sem Endereço S/A', '98.765.432/0001-10')");
    run("INSERT INTO FILIAL (ID_FILIAL, CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL, CODIGO_FILIAL, COLIGADA, ATIVO)\n"
        "VALUES (1, 1, 2, 1, 0, 1)");

    referencial(101, "1.01.01.01.01", "Caixa Matriz", "A");
    referencial(102, "1.01.01.02.01", "Bancos Conta Movimento", "A");
    referencial(103, "2.03.01.01.01", "Capital Subscrito", "A");
    referencial(104, "2.03.04.01.01", "Lucros Acumulados", "A", data(2030, 12, 31));
    referencial(210, "3.01", "RESULTADO ANTES DO IRPJ", "S");
    referencial(201, "3.01.01.01.01.04", "Receita de Vendas", "A");
    referencial(202, "3.01.01.07.01.08", "Aluguéis", "A");

    conta(10, "1", "ATIVO", 1, nulo(), nulo());
    conta(11, "1.1", "ATIVO CIRCULANTE", 1, 10, nulo());
    conta(12, "1.1.01", "Caixa", 1, 11, 101);
    conta(13, "1.1.02", "Bancos", 1, 11, 102);
    conta(20, "2", "PASSIVO", 2, nulo(), nulo());
    conta(21, "2.1", "PATRIMONIO LIQUIDO", 3, 20, nulo());
    conta(22, "2.1.01", "Capital Social", 3, 21, 103);
    conta(23, "2.1.02", "Lucros Acumulados", 3, 21, 104, data(2023, 3, 1));
    conta(30, "3", "RESULTADO", 4, nulo(), nulo());
    conta(31, "3.1", "Receitas", 4, 30, 210);
    conta(32, "3.1.01", "Vendas", 4, 31, 201);
    conta(33, "3.2", "Despesas", 4, 30, nulo());
    conta(34, "3.2.01", "Aluguel", 4, 33, 202);

    lancamento(100, QDate(2021, 12, 30), 0, {{13, "D", 5000, 1}, {22, "C", 5000, 0}});
    lancamento(101, QDate(2022, 2, 10), 0, {{12, "D", 1000, 0}, {32, "C", 1000, 0}});
    lancamento(102, QDate(2022, 5, 20), 0, {{34, "D", 300, 1}, {13, "C", 300, 1}});
    lancamento(103, QDate(2022, 11, 15), 0, {{12, "D", 250.50, 0}, {32, "C", 250.50, 0}});
    lancamento(105, QDate(2022, 12, 5), 0, {{34, "D", 80, 0}, {12, "C", 80, 0}});
    lancamento(106, QDate(2022, 12, 6), 0, {{12, "D", 80, 0}, {34, "C", 80, 0}});
    lancamento(104, QDate(2022, 12, 31), 9, {{32, "D", 1250.50, 0}, {34, "C", 300, 0}, {23, "C", 950.50, 0}});
    for (auto it = saldos.begin(); it != saldos.end(); ++it) {
        const auto& [c, dia, filial] = it.key();
        run("INSERT INTO SALDO_CONTA (CODIGO_CONTA_CONTABIL, DATA, ID_FILIAL, TOTAL_DEBITO, TOTAL_CREDITO)\n"
            "VALUES (:C, :D, :F, :DEB, :CRED)",
            {{"C", c}, {"D", dia}, {"F", filial ? QVariant(filial) : QVariant()}, {"DEB", it.value().first},
             {"CRED", it.value().second}});
    }

    run("INSERT INTO CONFIGURACAO_EXERCICIO (ID_CONFIGURACAO_EXERCICIO, CODIGO_EMPRESA, DATA_INICIO, DATA_FINAL)\n"
        "VALUES (1, 1, :I, :F)", {{"I", data(2022, 1, 1)}, {"F", data(2022, 12, 31)}});
    run("INSERT INTO ENCERRAMENTO_EXERCICIO (ID_ENCERRAMENTO_EXERCICIO, ID_CONFIGURACAO_EXERCICIO, DATA_BASE,\n"
        "  DATA_PROCESSO, ID_LANCAMENTO_CONTABIL) VALUES (1, 1, :D, :D, 104)", {{"D", data(2022, 12, 31)}});
    run("INSERT INTO OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, DATA_CRIACAO) VALUES (7, 'Produção', :D)",
        {{"D", data(2020, 5, 1)}});
    run("INSERT INTO OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, DATA_CRIACAO) VALUES (8, 'Nova linha', :D)",
        {{"D", data(2023, 2, 1)}});

    // Catalogues.
    auto catalogo = [](const QString& tabela, int id, const char* codigo, const char* desc, const char* tipo,
                       QVariant natureza) {
        const bool l210 = tabela == "TIPO_LANCAMENTO_L210";
        run(QString("INSERT INTO %1 (ID_%1, CODIGO_LANCAMENTO, DESCRICAO_LANCAMENTO, TIPO%2, DATA_INICIO_VALIDADE) "
                    "VALUES (:ID, :C, :D, :T%3, :I)").arg(tabela, l210 ? "" : ", TIPO_LANCAMENTO", l210 ? "" : ", :N"),
            {{"ID", id}, {"C", codigo}, {"D", QString::fromUtf8(desc)}, {"T", tipo}, {"N", natureza},
             {"I", data(2015, 1, 1)}});
    };
    catalogo("TIPO_LANCAMENTO_LALUR", 1, "93", "Soma das adições", "CNA", "A");
    catalogo("TIPO_LANCAMENTO_LALUR", 2, "181.01", "Compensação", "E", "E");
    catalogo("TIPO_LANCAMENTO_LALUR", 3, "6", "Provisões não dedutíveis", "E", "A");
    catalogo("TIPO_LANCAMENTO_LALUR", 4, "2", "Lucro Líquido antes do IRPJ", "CNA", "L");
    catalogo("TIPO_LANCAMENTO_LACS", 1, "6", "Provisões", "E", QVariant());
    catalogo("TIPO_LANCAMENTO_LACS", 2, "2", "Lucro antes da CSLL", "CNA", "L");
    catalogo("TIPO_LANCAMENTO_L210", 1, "10", "Compras", "E", {});
    catalogo("TIPO_LANCAMENTO_L210", 2, "abc", "Outros", "E", {});
    catalogo("TIPO_LANCAMENTO_L210", 3, "2", "Estoques no início", "E", {});
    catalogo("TIPO_LANCAMENTO_L210", 4, "31", "Custo total", "CNA", {});
    run("INSERT INTO APURACAO_LALUR_TABELA_RFB (ID_APURACAO_LALUR_TABELA_RFB, CODIGO_TABELA_RFB, DESCRICAO, TRIBUTO)\n"
        "VALUES (1, '1000', 'Prejuízos', 'I')");
    run("INSERT INTO APURACAO_LALUR_TABELA_RFB (ID_APURACAO_LALUR_TABELA_RFB, CODIGO_TABELA_RFB, DESCRICAO, TRIBUTO)\n"
        "VALUES (2, '2000999', 'Base negativa', 'C')");

    // Closing 1: quarterly real profit.
    apuracao(1, 1, QDate(2022, 1, 1), QDate(2022, 12, 31), "T", 1, "R", QVariant(), "L", true,
             "Ajuste de arredondamento");
    for (const char* r : {"InserePeriodosLalur", "InserePeriodosLacs", "INSERE_PERIODOS_L210"})
        hostdb::Routines::call(QString("PKG_APURACAO_CONTABIL.") + r, {1, 1, QDate(2022, 1, 1)});
    const QDate t1(2022, 1, 1);
    contaParteB(1, 1, "PB1", "Prejuízos fiscais", data(2022, 1, 1), 1, {}, 1200, "D", {}, "I");
    contaParteB(2, 1, "PB2", "Base negativa CSLL", {}, 2, data(2027, 12, 31), 0, "C", "12345678000195", "C");
    contaParteB(3, 1, "PB3", "Sem código padrão", data(2022, 1, 1), {}, {}, 10, "D", {}, "I");
    contaParteB(4, 1, "PB4", "Outra conta", data(2022, 1, 1), 1, {}, 0, "D", {}, {});

    const int l2 = linha("APURACAO_LALUR", 1, t1, 4), l6 = linha("APURACAO_LALUR", 1, t1, 3),
              l93 = linha("APURACAO_LALUR", 1, t1, 1), l181 = linha("APURACAO_LALUR", 1, t1, 2);
    run("UPDATE APURACAO_LALUR SET VALOR = 750.50 WHERE ID_APURACAO_LALUR = :L", {{"L", l2}});
    run("UPDATE APURACAO_LALUR SET VALOR = 300, HISTORICO = 'Provisão | aluguel' WHERE ID_APURACAO_LALUR = :L", {{"L", l6}});
    contaLinha("LALUR", l6, 34, 300, "D", {102});
    run("UPDATE APURACAO_LALUR SET VALOR = 300 WHERE ID_APURACAO_LALUR = :L", {{"L", l93}});
    parteB("LALUR", l93, 1, 100, "C");
    run("UPDATE APURACAO_LALUR SET VALOR = 50 WHERE ID_APURACAO_LALUR = :L", {{"L", l181}});
    parteB("LALUR", l181, 4, 50, "D");
    contaLinha("LALUR", l181, 12, 50, "D", {103, 101});

    const int c2 = linha("APURACAO_LACS", 1, t1, 2), c6 = linha("APURACAO_LACS", 1, t1, 1);
    run("UPDATE APURACAO_LACS SET VALOR = 750.50 WHERE ID_APURACAO_LACS = :L", {{"L", c2}});
    run("UPDATE APURACAO_LACS SET VALOR = 300 WHERE ID_APURACAO_LACS = :L", {{"L", c6}});
    parteB("LACS", c6, 2, 20, "C");
    contaLinha("LACS", c6, 34, 300, "D", {102});

    run("UPDATE APURACAO_L210 SET VALOR = 40 WHERE ID_APURACAO_L210 = :L", {{"L", linha("APURACAO_L210", 1, t1, 1)}});
    run("UPDATE APURACAO_L210 SET VALOR = 5 WHERE ID_APURACAO_L210 = :L", {{"L", linha("APURACAO_L210", 1, t1, 2)}});
    run("UPDATE APURACAO_L210 SET VALOR = 25 WHERE ID_APURACAO_L210 = :L", {{"L", linha("APURACAO_L210", 1, t1, 3)}});
    run("UPDATE APURACAO_L210 SET VALOR = 0 WHERE ID_APURACAO_L210 = :L", {{"L", linha("APURACAO_L210", 1, t1, 4)}});

    // Closing 2: annual real profit with monthly balance sheets.
    apuracao(2, 1, QDate(2022, 1, 1), QDate(2022, 12, 31), "A", 1, "E", "B", "L", true);
    for (const char* r : {"InserePeriodosLalur", "INSERE_PERIODOS_L210"})
        hostdb::Routines::call(QString("PKG_APURACAO_CONTABIL.") + r, {2, 0, QDate(2022, 1, 1)});
    run("UPDATE APURACAO_LALUR SET VALOR = 1000 WHERE ID_APURACAO_CONTABIL = 2 AND ID_TIPO_LANCAMENTO_LALUR = 4");
    run("UPDATE APURACAO_L210 SET VALOR = 7 WHERE ID_APURACAO_CONTABIL = 2 AND ID_TIPO_LANCAMENTO_L210 = 1");

    // Closing 3: presumed profit; 4: a company without postal code; 5: 2023; 6: open.
    apuracao(3, 1, QDate(2022, 1, 1), QDate(2022, 12, 31), "A", 5, "P", "0", "L", true);
    apuracao(4, 3, QDate(2022, 1, 1), QDate(2022, 12, 31), "A", 1, "R", "E", "L", true);
    apuracao(5, 1, QDate(2023, 1, 1), QDate(2023, 12, 31), "A", 1, "R", "E", "L", true);
    apuracao(6, 1, QDate(2022, 1, 1), QDate(2022, 12, 31), "A", 1, "R", "E", "L", false);
}

} // namespace fixture
