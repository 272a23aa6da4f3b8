// The demonstration database, put together: schema, catalogues, addresses, companies and
// branches, histories and cost objects, charts, fiscal years, journal, closings, permissions.
#include "Demo.h"

#include "Catalog.h"
#include "DemoInternal.h"
#include "Schema.h"
#include "Session.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <cmath>

namespace hostdb {

using db::Query;
using namespace demo_detail;

namespace {

QString cnpj(const QString& base12)
{
    QString d = base12;
    for (const QVector<int>& pesos : {QVector<int>{5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2},
                                      QVector<int>{6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}}) {
        int sum = 0;
        for (int i = 0; i < pesos.size(); ++i)
            sum += d[i].digitValue() * pesos[i];
        const int r = sum % 11;
        d += QString::number(r < 2 ? 0 : 11 - r);
    }
    return formatCnpj(d);
}

int cidade(db::Connection& c, int ibge)
{
    return Query::scalar("SELECT ID_CIDADE FROM CIDADE WHERE CODIGO_MUNICIPIO_IBGE = :IBGE", {{"IBGE", ibge}}, c).toInt();
}

struct Endereco {
    const char* cep;
    const char* logradouro;
    const char* bairro;
    int ibge;
    const char* cidade;
    const char* uf;
};

const Endereco Enderecos[] = {
    {"01310-100", "AVENIDA PAULISTA", "BELA VISTA", 3550308, "São Paulo", "SP"},
    {"13015-904", "AVENIDA FRANCISCO GLICÉRIO", "CENTRO", 3509502, "Campinas", "SP"},
    {"80010-000", "RUA XV DE NOVEMBRO", "CENTRO", 4106902, "Curitiba", "PR"},
    {"11010-000", "RUA DO COMÉRCIO", "CENTRO", 3548500, "Santos", "SP"},
    {"20040-020", "AVENIDA RIO BRANCO", "CENTRO", 3304557, "Rio de Janeiro", "RJ"},
    {"22250-040", "PRAIA DE BOTAFOGO", "BOTAFOGO", 3304557, "Rio de Janeiro", "RJ"},
};

struct Empresa {
    int codigo;
    QString razao;
    QString fantasia;
    QString cgc;
    QString ie;
    int endereco;
    QString numero;
    QString nire;
    int grandePorte;
};

void writeAddressesAndCompanies(db::Connection& c, const QVector<Empresa>& empresas)
{
    BatchInsert ceps(c, "CEP", {"CEP", "LOGRADOURO", "BAIRRO", "CODIGO_CIDADE"});
    for (const Endereco& e : Enderecos)
        ceps.add({e.cep, QString::fromUtf8(e.logradouro), QString::fromUtf8(e.bairro), cidade(c, e.ibge)});
    ceps.flush();
    BatchInsert ins(c, "EMPRESA",
                    {"CODIGO_EMPRESA", "RAZAO_SOCIAL", "NOME_FANTASIA", "TIPO_PESSOA", "CGC", "INSCRICAO_ESTADUAL",
                     "INSCRICAO_MUNICIPAL", "ENDERECO", "NUMERO", "BAIRRO", "CEP", "CIDADE", "UF", "ID_PAIS", "FONE",
                     "E_MAIL", "NUMERO_REGISTRO", "DATA_REGISTRO", "EMPRESA_GRANDE_PORTE", "FORMA_ESCRITURACAO_SPED",
                     "NATUREZA_ESTABELECIMENTO", "CNAE", "ATIVA"});
    for (const Empresa& e : empresas) {
        const Endereco& end = Enderecos[e.endereco];
        ins.add({e.codigo, e.razao, e.fantasia, "J", e.cgc, e.ie, QString::number(1234500 + e.codigo),
                 QString::fromUtf8(end.logradouro), e.numero, QString::fromUtf8(end.bairro), end.cep,
                 QString::fromUtf8(end.cidade), end.uf, 1, "1132345600",
                 QString("empresa%1@orvex-demo.com.br").arg(e.codigo), e.nire, QDate(2010, 3, 15), e.grandePorte,
                 "G", "2062", "2599399", 1});
    }
    ins.flush();
}

void writeBranches(db::Connection& c, int extras)
{
    BatchInsert ins(c, "FILIAL",
                    {"ID_FILIAL", "CODIGO_EMPRESA", "CODIGO_EMPRESA_FILIAL", "CODIGO_FILIAL", "COLIGADA", "ATIVO", "PADRAO"});
    ins.add({demo::FilialAtiva, demo::EmpresaIndustria, demo::EmpresaFilial, 1, 0, 1, 1});
    ins.add({demo::FilialColigada, demo::EmpresaIndustria, demo::EmpresaColigada, 2, 1, 1, 1});
    ins.add({demo::FilialInativa, demo::EmpresaIndustria, demo::EmpresaFilialInativa, 3, 0, 0, 1});
    for (int k = 0; k < extras; ++k)
        ins.add({4 + k, demo::EmpresaIndustria, 11 + k, 4 + k, 0, 1, 1});
    ins.flush();
}

void writeHistoriesAndCostObjects(db::Connection& c)
{
    const char* const historicos[] = {"Venda de produtos e mercadorias", "Compra de mercadorias e insumos",
                                      "Recebimento de clientes", "Pagamento a fornecedores", "Despesas gerais",
                                      "Apuração e recolhimento de tributos", "Folha de pagamento",
                                      "Depreciação do imobilizado", "Saldos de abertura", "Encerramento do exercício",
                                      "Movimento financeiro", "Custo das vendas"};
    BatchInsert h(c, "HISTORICO", {"ID_HISTORICO", "CODIGO_HISTORICO", "DESCRICAO", "ENVIA_NUM_LANC_ECD"});
    int id = 0;
    for (const char* d : historicos) {
        ++id;
        h.add({id, QString::number(id).rightJustified(3, '0'), QString::fromUtf8(d), id == 1 ? 1 : 0});
    }
    h.flush();
    const char* const objetos[] = {"Administração", "Produção", "Comercial", "Logística", "Filial Campinas",
                                   "Coligada Curitiba"};
    BatchInsert o(c, "OBJETO_CUSTO", {"CODIGO_OBJETO_CUSTO", "DESCRICAO", "DATA_CRIACAO"});
    id = 0;
    for (const char* d : objetos)
        o.add({++id, QString::fromUtf8(d), QDate(2020, 12, 1)});
    o.flush();
}

// Fiscal years with accountant and director, and their year-end closings, for the companies and
// years given; ids follow those already written.
void writeFiscalYears(db::Connection& c, const JournalResult& j, std::initializer_list<int> empresas, int primeiroAno,
                      int ultimoAno)
{
    BatchInsert conf(c, "CONFIGURACAO_EXERCICIO",
                     {"ID_CONFIGURACAO_EXERCICIO", "CODIGO_EMPRESA", "DATA_INICIO", "DATA_FINAL", "CONTADOR_NOME",
                      "CONTADOR_CPF", "CONTADOR_CRC", "CONTADOR_UF", "CONTADOR_ANO_CRC", "CONTADOR_DATA_VALID_CRC",
                      "DIRETOR_NOME", "DIRETOR_CPF"});
    BatchInsert enc(c, "ENCERRAMENTO_EXERCICIO",
                    {"ID_ENCERRAMENTO_EXERCICIO", "ID_CONFIGURACAO_EXERCICIO", "DATA_BASE", "DATA_PROCESSO",
                     "DATA_CANCELAMENTO", "ID_LANCAMENTO_CONTABIL", "USUARIO"});
    int id = Query::scalar("SELECT COALESCE(MAX(ID_CONFIGURACAO_EXERCICIO), 0) FROM CONFIGURACAO_EXERCICIO", {}, c).toInt();
    for (int empresa : empresas) {
        for (int ano = primeiroAno; ano <= ultimoAno; ++ano) {
            ++id;
            conf.add({id, empresa, QDate(ano, 1, 1), QDate(ano, 12, 31), "MARIA APARECIDA DOS SANTOS",
                      formatCpf("12345678909"), "123456", "SP", "2005", QDate(2025, 12, 31), "JOÃO CARLOS PEREIRA",
                      formatCpf("98765432100")});
            enc.add({id, id, QDate(ano, 12, 31), QDate(ano + 1, 1, 15), QVariant(),
                     j.anos[empresa][ano].lancamentoEncerramento, demo::Usuario});
        }
    }
    conf.flush();
    enc.flush();
}

// Every sequence of a table with a one-column key moves past the keys written.
void advanceSequences(db::Connection& c)
{
    for (const Table& t : tables()) {
        if (!t.sequence || t.primaryKey.size() != 1)
            continue;
        const qint64 max = Query::scalar("SELECT MAX(" + t.primaryKey[0] + ") FROM " + t.name, {}, c).toLongLong();
        advanceSequence(c, "SQ_" + t.name, max);
    }
    // Part B accounts take their keys from the line accounts' sequence.
    advanceSequence(c, "SQ_APURACAO_LALUR_CONTAS",
                    Query::scalar("SELECT MAX(ID_LALUR_CONTAS_PARTEB) FROM APURACAO_LALUR_CONTAS_PARTEB", {}, c).toLongLong());
}

} // namespace

bool databaseHoldsData(db::Connection& c)
{
    if (hasSchema(c))
        return Query::scalar("SELECT COUNT(*) FROM EMPRESA", {}, c).toInt() > 0;
    if (c.kind() == db::Kind::SQLite)
        return Query::scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", {},
                             c).toInt() > 0;
    return Query::scalar("SELECT COUNT(*) FROM information_schema.tables WHERE table_type = 'BASE TABLE' AND "
                         "table_schema IN ('public', 'orvex', 'orvex_fis', 'orvex_fin', 'orvex_ger', 'orvex_mat')",
                         {}, c).toInt() > 0;
}

DemoSummary buildDemo(db::Connection& c, const DemoOptions& options)
{
    if (!options.recriar && databaseHoldsData(c))
        throw db::Error("O banco de dados já contém dados; a demonstração não foi criada. Use --recriar para "
                        "apagá-lo e criá-lo de novo.");
    const int escala = qMax(1, options.escala);
    const int primeiroAno = 2021, ultimoAno = 2023;
    const int primeiroAnoConsultoria = 2012, ultimoAnoConsultoria = 2021;
    auto progresso = [&](const QString& s) {
        if (options.progresso)
            options.progresso(s);
    };
    DemoSummary summary;
    db::inTransaction(c, [&] {
        if (options.recriar)
            dropSchema(c);
        createSchema(c);
        loadCatalogs(c);
        progresso("Tabelas de referência carregadas.");

        // Companies: the big company with its branches (three more at large scales), the second.
        const int extras = qMin(3, escala / 25);
        QVector<Empresa> empresas = {
            {demo::EmpresaIndustria, "ORVEX DEMONSTRAÇÃO INDÚSTRIA E COMÉRCIO LTDA", "ORVEX INDÚSTRIA",
             cnpj("123456780001"), "110042490114", 0, "1000", "35212345678", 0},
            {demo::EmpresaServicos, "ORVEX DEMONSTRAÇÃO SERVIÇOS S.A.", "ORVEX SERVIÇOS", cnpj("345678900001"),
             "86835641", 4, "156", "33300012345", 1},
            {demo::EmpresaFilial, "ORVEX DEMONSTRAÇÃO INDÚSTRIA E COMÉRCIO LTDA - FILIAL CAMPINAS",
             "ORVEX CAMPINAS", cnpj("123456780002"), "244123456110", 1, "500", "", 0},
            {demo::EmpresaColigada, "ORVEX COLIGADA DISTRIBUIDORA S.A.", "ORVEX DISTRIBUIDORA", cnpj("234567890001"),
             "9012345678", 2, "300", "41300098765", 0},
            {demo::EmpresaFilialInativa, "ORVEX DEMONSTRAÇÃO INDÚSTRIA E COMÉRCIO LTDA - FILIAL SANTOS",
             "ORVEX SANTOS", cnpj("123456780003"), "633123456119", 3, "45", "", 0},
            {demo::EmpresaConsultoria, "ORVEX DEMONSTRAÇÃO CONSULTORIA LTDA", "ORVEX CONSULTORIA",
             cnpj("456789010001"), "ISENTO", 5, "228", "33200054321", 0},
        };
        for (int k = 0; k < extras; ++k)
            empresas.push_back({11 + k, QString("ORVEX DEMONSTRAÇÃO INDÚSTRIA E COMÉRCIO LTDA - FILIAL %1").arg(4 + k),
                                QString("ORVEX FILIAL %1").arg(4 + k),
                                cnpj(QString("1234567800%1").arg(4 + k, 2, 10, QChar('0'))), "ISENTO", 0,
                                QString::number(2000 + k), "", 0});
        writeAddressesAndCompanies(c, empresas);
        writeBranches(c, extras);
        writeHistoriesAndCostObjects(c);

        // Charts: the big company's grows with the scale (at least 20 accounts per unit).
        int copias = 1;
        while (buildChart(demo::EmpresaIndustria, 1, copias).contas.size() < 20 * escala)
            ++copias;
        const Chart industria = buildChart(demo::EmpresaIndustria, 1, copias);
        const Chart servicos = buildChart(demo::EmpresaServicos, int(industria.contas.size()) + 1, 1);
        const Chart consultoria =
            buildChart(demo::EmpresaConsultoria, int(industria.contas.size() + servicos.contas.size()) + 1, 1);
        QHash<QString, int> referencial;
        {
            Query q("SELECT CODIGO, ID_PLANO_CONTAS_REFERENCIAL FROM PLANO_CONTAS_REFERENCIAL WHERE TIPO = 'A'", c);
            q.exec();
            while (q.next())
                referencial.insert(q.value(0).toString(), q.value(1).toInt());
        }
        int mapping = 1;
        writeChart(c, industria, referencial, mapping);
        writeChart(c, servicos, referencial, mapping);
        writeChart(c, consultoria, referencial, mapping, QDate(primeiroAnoConsultoria - 1, 12, 1));
        progresso(QString("Planos de contas: %1, %2 e %3 contas.")
                      .arg(industria.contas.size())
                      .arg(servicos.contas.size())
                      .arg(consultoria.contas.size()));

        // Journals: the big company posts in its head office, branches and affiliate.
        Livro l1;
        l1.empresa = demo::EmpresaIndustria;
        l1.chart = &industria;
        l1.lancamentosPorDia = 14 * escala;
        l1.folhaMensal = 8'000'000LL * escala;
        l1.ramos = {{0, 60}, {demo::FilialAtiva, 25}, {demo::FilialColigada, 15}, {demo::FilialInativa, 5, 0, 2021}};
        for (int k = 0; k < extras; ++k)
            l1.ramos.push_back({4 + k, 10});
        Livro l2;
        l2.empresa = demo::EmpresaServicos;
        l2.chart = &servicos;
        l2.lancamentosPorDia = 5 * escala;
        l2.folhaMensal = 3'000'000LL * escala;
        l2.ramos = {{0, 1}};
        JournalResult j = writeJournal(c, {l1, l2}, primeiroAno, ultimoAno, progresso);
        // The small company's earlier books, a couple of entries a day whatever the scale, written
        // after the others so that their entries' ids stay as they were.
        Livro l6;
        l6.empresa = demo::EmpresaConsultoria;
        l6.chart = &consultoria;
        l6.lancamentosPorDia = 2;
        l6.folhaMensal = 500'000;
        l6.ramos = {{0, 1}};
        j = writeJournal(c, {l6}, primeiroAnoConsultoria, ultimoAnoConsultoria, progresso, std::move(j));
        writeFiscalYears(c, j, {demo::EmpresaIndustria, demo::EmpresaServicos}, primeiroAno, ultimoAno);
        writeFiscalYears(c, j, {demo::EmpresaConsultoria}, primeiroAnoConsultoria, ultimoAnoConsultoria);
        writeClosings(c, industria, servicos, j);
        writeEarlierClosings(c, consultoria, j);
        advanceSequences(c);

        // The demonstration login may do everything; a consultation login sees company 2 only.
        grantUser(demo::Usuario, true, {}, false, false, false, c);
        grantUser("CONSULTA", false, {demo::EmpresaServicos}, true, true, true, c);
        setSessionUser(demo::Usuario, c);
        setCurrentCompany(demo::EmpresaIndustria, c);

        summary.empresas = int(empresas.size());
        summary.contas = int(industria.contas.size() + servicos.contas.size() + consultoria.contas.size());
        summary.lancamentos = j.lancamentos;
        summary.itens = j.itens;
        summary.saldos = j.saldos;
    });
    return summary;
}

} // namespace hostdb
