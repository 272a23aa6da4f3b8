// The demonstration chart of accounts: five levels (1, 1.1, 1.1.01, 1.1.01.01, 1.1.01.01.0001),
// analytic accounts on the fifth, each mapped to an analytic account of the referential chart
// (L100A for the balance sheet, L300A for the result) where the published subset has one.
#include "DemoInternal.h"

#include "platform/db/Query.h"

#include <algorithm>
#include <numeric>

namespace hostdb::demo_detail {

namespace {

struct Node {
    const char* cls;
    const char* nome;
};

// Synthetic accounts, parents before children.
const Node Sinteticas[] = {
    {"1", "ATIVO"},
    {"1.1", "ATIVO CIRCULANTE"},
    {"1.1.01", "DISPONIBILIDADES"},
    {"1.1.01.01", "CAIXA"},
    {"1.1.01.02", "BANCOS CONTA MOVIMENTO"},
    {"1.1.01.03", "APLICAÇÕES FINANCEIRAS"},
    {"1.1.02", "CRÉDITOS"},
    {"1.1.02.01", "CLIENTES"},
    {"1.1.02.02", "ADIANTAMENTOS"},
    {"1.1.02.03", "TRIBUTOS A RECUPERAR"},
    {"1.1.02.04", "TRIBUTOS A COMPENSAR"},
    {"1.1.03", "ESTOQUES"},
    {"1.1.03.01", "ESTOQUES DE MERCADORIAS E MATERIAIS"},
    {"1.1.04", "DESPESAS DO EXERCÍCIO SEGUINTE"},
    {"1.1.04.01", "DESPESAS ANTECIPADAS"},
    {"1.2", "ATIVO NÃO CIRCULANTE"},
    {"1.2.01", "REALIZÁVEL A LONGO PRAZO"},
    {"1.2.01.01", "CRÉDITOS A LONGO PRAZO"},
    {"1.2.02", "INVESTIMENTOS"},
    {"1.2.02.01", "PARTICIPAÇÕES SOCIETÁRIAS"},
    {"1.2.03", "IMOBILIZADO"},
    {"1.2.03.01", "BENS EM OPERAÇÃO"},
    {"1.2.03.02", "DEPRECIAÇÃO ACUMULADA"},
    {"1.2.04", "INTANGÍVEL"},
    {"1.2.04.01", "ATIVOS INTANGÍVEIS"},
    {"2", "PASSIVO"},
    {"2.1", "PASSIVO CIRCULANTE"},
    {"2.1.01", "OBRIGAÇÕES DE CURTO PRAZO"},
    {"2.1.01.01", "FORNECEDORES"},
    {"2.1.01.02", "OBRIGAÇÕES TRABALHISTAS"},
    {"2.1.01.03", "OBRIGAÇÕES FISCAIS"},
    {"2.1.01.04", "EMPRÉSTIMOS E FINANCIAMENTOS"},
    {"2.1.01.05", "ADIANTAMENTOS DE CLIENTES"},
    {"2.2", "PASSIVO NÃO CIRCULANTE"},
    {"2.2.01", "EXIGÍVEL A LONGO PRAZO"},
    {"2.2.01.01", "FINANCIAMENTOS A LONGO PRAZO"},
    {"2.3", "PATRIMÔNIO LÍQUIDO"},
    {"2.3.01", "CAPITAL SOCIAL"},
    {"2.3.01.01", "CAPITAL REALIZADO"},
    {"2.3.02", "RESERVAS"},
    {"2.3.02.01", "RESERVAS DE LUCROS"},
    {"2.3.03", "LUCROS OU PREJUÍZOS ACUMULADOS"},
    {"2.3.03.01", "RESULTADOS ACUMULADOS"},
    {"3", "RECEITAS"},
    {"3.1", "RECEITA OPERACIONAL"},
    {"3.1.01", "RECEITA BRUTA"},
    {"3.1.01.01", "VENDAS DE PRODUTOS E MERCADORIAS"},
    {"3.1.02", "DEDUÇÕES DA RECEITA BRUTA"},
    {"3.1.02.01", "DEVOLUÇÕES E TRIBUTOS SOBRE VENDAS"},
    {"3.2", "OUTRAS RECEITAS OPERACIONAIS"},
    {"3.2.01", "RECEITAS FINANCEIRAS"},
    {"3.2.01.01", "RECEITAS FINANCEIRAS"},
    {"4", "CUSTOS E DESPESAS"},
    {"4.1", "CUSTOS"},
    {"4.1.01", "CUSTO DAS VENDAS"},
    {"4.1.01.01", "CUSTO DOS PRODUTOS, MERCADORIAS E SERVIÇOS"},
    {"4.2", "DESPESAS OPERACIONAIS"},
    {"4.2.01", "DESPESAS COM PESSOAL"},
    {"4.2.01.01", "PESSOAL E ENCARGOS"},
    {"4.2.02", "DESPESAS ADMINISTRATIVAS"},
    {"4.2.02.01", "DESPESAS GERAIS E ADMINISTRATIVAS"},
    {"4.2.03", "DESPESAS FINANCEIRAS"},
    {"4.2.03.01", "DESPESAS FINANCEIRAS"},
    {"4.3", "PROVISÃO PARA IRPJ E CSLL"},
    {"4.3.01", "PROVISÃO PARA IRPJ E CSLL"},
    {"4.3.01.01", "PROVISÃO PARA IRPJ E CSLL"},
};

struct Leaf {
    const char* pai;
    const char* nome;
    const char* papel;
    const char* referencial;
    const char* origem;  // subsidiary ledger: B banks, C customers, F suppliers
};

// Analytic accounts. Roles with several accounts spread the postings over them.
const Leaf Analiticas[] = {
    {"1.1.01.01", "Caixa Matriz", "caixa", "1.01.01.01.01", ""},
    {"1.1.01.01", "Caixa Filiais", "caixa", "1.01.01.01.01", ""},
    {"1.1.01.01", "Fundo Fixo", "caixa", "1.01.01.01.01", ""},
    {"1.1.01.02", "Banco do Brasil S.A.", "banco", "1.01.01.02.01", "B"},
    {"1.1.01.02", "Itaú Unibanco S.A.", "banco", "1.01.01.02.01", "B"},
    {"1.1.01.02", "Banco Bradesco S.A.", "banco", "1.01.01.02.01", "B"},
    {"1.1.01.02", "Caixa Econômica Federal", "banco", "1.01.01.02.01", "B"},
    {"1.1.01.02", "Banco Santander S.A.", "banco", "1.01.01.02.01", "B"},
    {"1.1.01.03", "CDB Banco do Brasil", "aplicacao", "1.01.01.05.01", ""},
    {"1.1.01.03", "Fundo DI Itaú", "aplicacao", "1.01.01.05.01", ""},
    {"1.1.02.01", "Clientes Nacionais", "cliente", "1.01.02.02.01", "C"},
    {"1.1.02.01", "Clientes Varejo", "cliente", "1.01.02.02.01", "C"},
    {"1.1.02.01", "Clientes Distribuidores", "cliente", "1.01.02.02.01", "C"},
    {"1.1.02.01", "Clientes Governo", "cliente", "1.01.02.02.01", "C"},
    {"1.1.02.01", "Clientes no Exterior", "cliente_exterior", "1.01.02.02.01", "C"},
    {"1.1.02.02", "Adiantamentos a Fornecedores", "adiant_fornecedor", "1.01.02.01.01", "F"},
    {"1.1.02.02", "Adiantamentos a Empregados", "adiant_empregado", "1.01.02.01.01", ""},
    {"1.1.02.03", "ICMS a Recuperar", "icms_recuperar", "1.01.02.03.01", ""},
    {"1.1.02.03", "IPI a Recuperar", "ipi_recuperar", "1.01.02.03.01", ""},
    {"1.1.02.03", "PIS a Recuperar", "pis_recuperar", "1.01.02.03.01", ""},
    {"1.1.02.03", "COFINS a Recuperar", "cofins_recuperar", "1.01.02.03.01", ""},
    {"1.1.02.04", "IRRF sobre Aplicações", "irrf_compensar", "1.01.02.04.01", ""},
    {"1.1.02.04", "CSLL Retida na Fonte", "irrf_compensar", "1.01.02.04.01", ""},
    {"1.1.03.01", "Mercadorias para Revenda", "estoque", "1.01.03.01.01", ""},
    {"1.1.03.01", "Matérias-Primas", "estoque", "1.01.03.02.01", ""},
    {"1.1.03.01", "Produtos Acabados", "estoque", "1.01.03.02.01", ""},
    {"1.1.03.01", "Material de Almoxarifado", "estoque", "1.01.03.07.01", ""},
    {"1.1.04.01", "Aluguéis Pagos Antecipadamente", "despesa_antecipada", "1.01.05.01.01", ""},
    {"1.1.04.01", "Seguros a Apropriar", "despesa_antecipada", "1.01.05.01.01", ""},
    {"1.2.01.01", "Depósitos Judiciais", "deposito_judicial", "1.02.01.07.01", ""},
    {"1.2.01.01", "Clientes a Longo Prazo", "cliente_lp", "1.02.01.01.01", "C"},
    {"1.2.02.01", "Participação em Controlada", "participacao", "1.02.02.01.01", ""},
    {"1.2.03.01", "Terrenos", "imobilizado", "1.02.03.01.01", ""},
    {"1.2.03.01", "Edificações", "imobilizado", "1.02.03.01.01", ""},
    {"1.2.03.01", "Máquinas e Equipamentos", "imobilizado", "1.02.03.01.01", ""},
    {"1.2.03.01", "Veículos", "imobilizado", "1.02.03.01.01", ""},
    {"1.2.03.01", "Móveis e Utensílios", "imobilizado", "1.02.03.01.01", ""},
    {"1.2.03.01", "Equipamentos de Informática", "imobilizado", "1.02.03.01.01", ""},
    {"1.2.03.02", "(-) Depreciação de Edificações", "depreciacao_acumulada", "1.02.03.01.01", ""},
    {"1.2.03.02", "(-) Depreciação de Máquinas", "depreciacao_acumulada", "1.02.03.01.01", ""},
    {"1.2.03.02", "(-) Depreciação de Veículos", "depreciacao_acumulada", "1.02.03.01.01", ""},
    {"1.2.03.02", "(-) Depreciação de Móveis", "depreciacao_acumulada", "1.02.03.01.01", ""},
    {"1.2.04.01", "Marcas e Patentes", "intangivel", "1.02.05.01.01", ""},
    {"1.2.04.01", "Programas de Computador", "intangivel", "1.02.05.01.01", ""},
    {"2.1.01.01", "Fornecedores Nacionais", "fornecedor", "2.01.01.03.01", "F"},
    {"2.1.01.01", "Fornecedores de Matéria-Prima", "fornecedor", "2.01.01.03.01", "F"},
    {"2.1.01.01", "Fornecedores de Serviços", "fornecedor", "2.01.01.03.01", "F"},
    {"2.1.01.01", "Fornecedores de Transporte", "fornecedor", "2.01.01.03.01", "F"},
    {"2.1.01.02", "Salários a Pagar", "salarios_pagar", "2.01.01.01.01", ""},
    {"2.1.01.02", "Férias a Pagar", "ferias_pagar", "2.01.01.01.01", ""},
    {"2.1.01.02", "13º Salário a Pagar", "decimo_pagar", "2.01.01.01.01", ""},
    {"2.1.01.02", "INSS a Recolher", "inss_recolher", "2.01.01.01.01", ""},
    {"2.1.01.02", "FGTS a Recolher", "fgts_recolher", "2.01.01.01.01", ""},
    {"2.1.01.03", "ICMS a Recolher", "icms_recolher", "2.01.01.09.01", ""},
    {"2.1.01.03", "PIS a Recolher", "pis_recolher", "2.01.01.09.01", ""},
    {"2.1.01.03", "COFINS a Recolher", "cofins_recolher", "2.01.01.09.01", ""},
    {"2.1.01.03", "IRRF a Recolher", "irrf_recolher", "2.01.01.09.01", ""},
    {"2.1.01.03", "IRPJ a Pagar", "irpj_pagar", "2.01.01.09.01", ""},
    {"2.1.01.03", "CSLL a Pagar", "csll_pagar", "2.01.01.09.01", ""},
    {"2.1.01.04", "Empréstimos Bancários", "emprestimo", "2.01.01.07.01", ""},
    {"2.1.01.04", "Duplicatas Descontadas", "emprestimo", "2.01.01.07.01", ""},
    {"2.1.01.05", "Adiantamentos de Clientes", "adiant_cliente", "2.01.01.05.01", "C"},
    {"2.2.01.01", "Financiamento BNDES", "financiamento", "", ""},
    {"2.2.01.01", "Financiamento de Máquinas", "financiamento", "", ""},
    {"2.3.01.01", "Capital Subscrito", "capital", "", ""},
    {"2.3.02.01", "Reserva Legal", "reserva", "", ""},
    {"2.3.02.01", "Reserva de Lucros a Realizar", "reserva", "", ""},
    {"2.3.03.01", "Lucros Acumulados", "lucros_acumulados", "", ""},
    {"2.3.03.01", "Prejuízos Acumulados", "prejuizos_acumulados", "", ""},
    {"3.1.01.01", "Venda de Produtos de Fabricação Própria", "receita_produtos", "3.01.01.01.01.04", ""},
    {"3.1.01.01", "Revenda de Mercadorias", "receita_revenda", "3.01.01.01.01.05", ""},
    {"3.1.01.01", "Prestação de Serviços", "receita_servicos", "3.01.01.01.01.04", ""},
    {"3.1.01.01", "Exportação de Produtos", "receita_exportacao", "3.01.01.01.01.01", ""},
    {"3.1.02.01", "(-) Devoluções de Vendas", "devolucao", "3.01.01.01.02.01", ""},
    {"3.1.02.01", "(-) Descontos Incondicionais", "devolucao", "3.01.01.01.02.02", ""},
    {"3.1.02.01", "(-) ICMS sobre Vendas", "icms_deducao", "3.01.01.01.02.03", ""},
    {"3.1.02.01", "(-) COFINS sobre Vendas", "cofins_deducao", "3.01.01.01.02.04", ""},
    {"3.1.02.01", "(-) PIS sobre Vendas", "pis_deducao", "3.01.01.01.02.05", ""},
    {"3.2.01.01", "Rendimentos de Aplicações Financeiras", "receita_financeira", "3.01.01.05.01.05", ""},
    {"3.2.01.01", "Juros Recebidos", "receita_financeira", "3.01.01.05.01.05", ""},
    {"3.2.01.01", "Descontos Obtidos", "receita_financeira", "3.01.01.05.01.05", ""},
    {"3.2.01.01", "Variações Cambiais Ativas", "receita_financeira", "3.01.01.05.01.01", ""},
    {"4.1.01.01", "Custo dos Produtos Vendidos", "custo", "3.01.01.03.01.01", ""},
    {"4.1.01.01", "Custo das Mercadorias Revendidas", "custo", "3.01.01.03.01.02", ""},
    {"4.1.01.01", "Custo dos Serviços Prestados", "custo", "3.01.01.03.01.03", ""},
    {"4.2.01.01", "Salários e Ordenados", "salarios", "3.01.01.07.01.02", ""},
    {"4.2.01.01", "Férias", "salarios", "3.01.01.07.01.02", ""},
    {"4.2.01.01", "13º Salário", "salarios", "3.01.01.07.01.02", ""},
    {"4.2.01.01", "INSS sobre Folha", "inss_despesa", "3.01.01.07.01.05", ""},
    {"4.2.01.01", "FGTS sobre Folha", "fgts_despesa", "3.01.01.07.01.05", ""},
    {"4.2.01.01", "Pró-Labore", "prolabore", "3.01.01.07.01.01", ""},
    {"4.2.01.01", "Vale-Transporte e Alimentação", "beneficios", "3.01.01.07.01.03", ""},
    {"4.2.02.01", "Aluguéis", "despesa_adm", "3.01.01.07.01.04", ""},
    {"4.2.02.01", "Energia Elétrica", "despesa_adm", "3.01.01.07.01.04", ""},
    {"4.2.02.01", "Telefone e Internet", "despesa_adm", "3.01.01.07.01.04", ""},
    {"4.2.02.01", "Material de Escritório", "despesa_adm", "3.01.01.07.01.04", ""},
    {"4.2.02.01", "Serviços de Terceiros", "despesa_adm", "3.01.01.07.01.04", ""},
    {"4.2.02.01", "Fretes e Carretos", "despesa_adm", "3.01.01.07.01.04", ""},
    {"4.2.02.01", "Manutenção e Reparos", "despesa_adm", "3.01.01.07.01.04", ""},
    {"4.2.02.01", "Propaganda e Publicidade", "despesa_adm", "3.01.01.07.01.04", ""},
    {"4.2.02.01", "Depreciação", "depreciacao", "3.01.01.07.01.04", ""},
    {"4.2.02.01", "Multas Fiscais Indedutíveis", "multas", "3.01.01.09.01.05", ""},
    {"4.2.03.01", "Juros Pagos", "despesa_financeira", "3.01.01.09.01.05", ""},
    {"4.2.03.01", "Tarifas Bancárias", "tarifas", "3.01.01.09.01.05", ""},
    {"4.2.03.01", "Descontos Concedidos", "descontos_concedidos", "3.01.01.09.01.05", ""},
    {"4.2.03.01", "Variações Cambiais Passivas", "despesa_financeira", "3.01.01.09.01.01", ""},
    {"4.3.01.01", "Provisão para CSLL", "provisao_csll", "3.02.01.01.01.01", ""},
    {"4.3.01.01", "Provisão para IRPJ", "provisao_irpj", "3.02.01.01.01.02", ""},
};

// Roles with one account only (the copies of a scaled chart go elsewhere).
const QStringList PapeisUnicos = {"multas", "provisao_csll", "provisao_irpj", "capital", "lucros_acumulados",
                                  "prejuizos_acumulados", "csll_pagar", "irpj_pagar"};

int grupoDe(const QString& cls)
{
    if (cls.startsWith("2.3"))
        return 3;
    if (cls.startsWith('1'))
        return 1;
    if (cls.startsWith('2'))
        return 2;
    return 4;
}

} // namespace

int Rng::weighted(const QVector<int>& weights)
{
    int total = 0;
    for (int w : weights)
        total += w;
    qint64 r = range(0, total - 1);
    for (int i = 0; i < weights.size(); ++i) {
        if (r < weights[i])
            return i;
        r -= weights[i];
    }
    return int(weights.size()) - 1;
}

int Chart::sorteia(const QString& papel, Rng& rng) const
{
    const QVector<int>& ids = porPapel[papel];
    return ids[int(rng.range(0, ids.size() - 1))];
}

int Chart::primeira(const QString& papel) const { return porPapel.value(papel).value(0); }

int Chart::analiticas() const
{
    int n = 0;
    for (const Account& a : contas)
        n += a.analitica ? 1 : 0;
    return n;
}

int analyticTemplates() { return int(std::size(Analiticas)); }

Chart buildChart(int empresa, int firstId, int copias)
{
    Chart chart;
    chart.empresa = empresa;
    QHash<QString, int> idPorClassificacao;
    QHash<QString, int> filhos;  // next child number per synthetic account
    int id = firstId;
    auto add = [&](Account a) {
        a.id = id++;
        a.grupo = grupoDe(a.classificacao);
        const int dot = int(a.classificacao.lastIndexOf('.'));
        a.pai = dot < 0 ? 0 : idPorClassificacao.value(a.classificacao.left(dot));
        idPorClassificacao.insert(a.classificacao, a.id);
        chart.indice.insert(a.id, int(chart.contas.size()));
        if (!a.papel.isEmpty())
            chart.porPapel[a.papel] << a.id;
        chart.contas << a;
    };
    for (const Node& n : Sinteticas) {
        Account a;
        a.classificacao = n.cls;
        a.descricao = QString::fromUtf8(n.nome);
        add(a);
    }
    for (const Leaf& l : Analiticas) {
        const QString papel = l.papel;
        const int n = PapeisUnicos.contains(papel) ? 1 : copias;
        for (int k = 1; k <= n; ++k) {
            Account a;
            const QString pai = l.pai;
            a.classificacao = pai + "." + QString::number(++filhos[pai]).rightJustified(4, '0');
            a.descricao = QString::fromUtf8(l.nome) + (k > 1 ? QString(" %1").arg(k, 2, 10, QChar('0')) : QString());
            a.analitica = true;
            a.papel = papel;
            a.referencial = l.referencial;
            a.origemAnalitica = l.origem;
            add(a);
        }
    }
    // Reduced codes follow the classification order.
    QVector<int> ordem(chart.contas.size());
    std::iota(ordem.begin(), ordem.end(), 0);
    std::sort(ordem.begin(), ordem.end(),
              [&](int x, int y) { return chart.contas[x].classificacao < chart.contas[y].classificacao; });
    int conta = 0;
    for (int i : ordem)
        chart.contas[i].conta = ++conta;
    return chart;
}

void writeChart(db::Connection& c, const Chart& chart, const QHash<QString, int>& referencial, int& nextMappingId,
                const QDate& criacao)
{
    BatchInsert contas(c, "CONTA_CONTABIL",
                       {"CODIGO_CONTA_CONTABIL", "CODIGO_EMPRESA", "CONTA", "CLASSIFICACAO", "DESCRICAO",
                        "SEQUENCIAL_PAI", "ATIVA", "GRUPO_CONTAS", "BALANCO_PATRIMONIAL", "TIPO_CLASSIFICACAO",
                        "NATUREZA", "ORIGEM_ANALITICA", "ID_PLANO_CONTAS_REFERENCIAL", "DATA_CRIACAO"});
    BatchInsert mapa(c, "CONTA_CONTABIL_REFERENCIAL",
                     {"ID_CONTA_CONTABIL_REFERENCIAL", "CODIGO_CONTA_CONTABIL", "ID_PLANO_CONTAS_REFERENCIAL",
                      "ANO_INICIO", "ANO_FIM"});
    for (const Account& a : chart.contas) {
        const QVariant ref = a.referencial.isEmpty() ? QVariant() : QVariant(referencial.value(a.referencial));
        QVariant tipo;
        if (a.grupo == 4)
            tipo = a.classificacao.startsWith('3') ? "R" : "D";
        const bool devedora = a.grupo == 1 || (a.grupo == 4 && a.classificacao.startsWith('4'));
        contas.add({a.id, chart.empresa, a.conta, a.classificacao, a.descricao, a.pai ? QVariant(a.pai) : QVariant(), 1,
                    a.grupo, a.grupo <= 3 ? 1 : 0, tipo, devedora ? "D" : "C",
                    a.origemAnalitica.isEmpty() ? QVariant() : QVariant(a.origemAnalitica), ref, criacao});
        if (!ref.isNull())
            mapa.add({nextMappingId++, a.id, ref, QVariant(), QVariant()});
    }
    contas.flush();
    mapa.flush();
}

} // namespace hostdb::demo_detail
