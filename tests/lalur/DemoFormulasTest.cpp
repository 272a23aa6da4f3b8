// After the totals of the demonstration's closed 2022 closing are recomputed, its ECF passes the
// authority's formulas (the FORMULA column of the dynamic tables M300A, M350A and L210A) for every
// computed line written in M300, M350 and L210. The formulas are evaluated here from the file's
// own figures, the way the authority's validator reads them.
#include "support/TestDb.h"

#include "ecf/AcaoEcf.h"
#include "lalur/ServicosLinha.h"
#include "lalur/Totalizadores.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Demo.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>
#include <cmath>

using db::Query;
using testsupport::DbTest;

namespace {

// The figures a formula reads: a table's lines by code number, and the L300 lines by code.
struct Figuras {
    QMap<QString, QMap<double, double>> tabelas;   // "M300", "M350", "L210"
    QMap<QString, double> l300;                     // debit positive
};

// A small evaluator of the tables' formula language: numbers, + - (unary too), parentheses,
// comparisons < >, "E", SE .. ENTAO .. SENAO .. FIM_SE, M300(n) / M350(n) / M(n) / L210(n),
// SOMA(X(a:b)), L300("code") and T_DRE(x) (the result read with profits positive).
class Formula {
public:
    Formula(QString texto, const QString& tabela, const Figuras& f) : m_tabela(tabela), m_f(f)
    {
        texto.replace(QChar(0x201C), '"').replace(QChar(0x201D), '"');
        m_s = texto.simplified();
    }
    double valor()
    {
        const double v = expressao();
        espaco();
        if (m_i != m_s.size())
            throw std::runtime_error(("sobra: " + m_s.mid(m_i)).toStdString());
        return v;
    }

private:
    void espaco()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
    }
    bool aceita(const QString& t)
    {
        espaco();
        if (m_s.mid(m_i, t.size()).compare(t, Qt::CaseInsensitive) != 0)
            return false;
        // A keyword ends where a name would.
        if (t[0].isLetter() && m_i + t.size() < m_s.size() && (m_s[m_i + t.size()].isLetterOrNumber() || m_s[m_i + t.size()] == '_'))
            return false;
        m_i += int(t.size());
        return true;
    }
    void exige(const QString& t)
    {
        if (!aceita(t))
            throw std::runtime_error(("esperado " + t + " em " + m_s.mid(m_i)).toStdString());
    }
    double expressao()
    {
        double v = comparacao();
        while (aceita("E"))
            v = (comparacao() != 0 && v != 0) ? 1 : 0;
        return v;
    }
    double comparacao()
    {
        const double a = soma();
        if (aceita("<"))
            return a < soma() ? 1 : 0;
        if (aceita(">"))
            return a > soma() ? 1 : 0;
        return a;
    }
    double soma()
    {
        double v = termo();
        for (;;) {
            if (aceita("+"))
                v += termo();
            else if (aceita("-"))
                v -= termo();
            else
                return v;
        }
    }
    double termo()
    {
        if (aceita("-"))
            return -termo();
        if (aceita("("))
            return fecha(expressao());
        if (aceita("SE")) {
            const double c = expressao();
            exige("ENTAO");
            const double a = expressao();
            exige("SENAO");
            const double b = expressao();
            exige("FIM_SE");
            return c != 0 ? a : b;
        }
        if (aceita("T_DRE")) {
            exige("(");
            return -fecha(expressao());
        }
        if (aceita("SOMA")) {
            exige("(");
            const QString t = tabela();
            exige("(");
            const double a = numero(), b = (exige(":"), numero());
            exige(")");
            double s = 0;
            const QMap<double, double> v = m_f.tabelas.value(t);
            for (auto it = v.lowerBound(a); it != v.cend() && it.key() <= b; ++it)
                s += it.value();
            return fecha(s);
        }
        if (aceita("L300")) {
            exige("(");
            const QString codigo = texto();
            double s = 0;   // the code's total: its own line, or the lines under it
            for (auto it = m_f.l300.cbegin(); it != m_f.l300.cend(); ++it)
                if (it.key() == codigo || it.key().startsWith(codigo + "."))
                    s += it.value();
            return fecha(s);
        }
        for (const QString& t : {QString("M300"), QString("M350"), QString("L210"), QString("M")}) {
            if (aceita(t)) {
                exige("(");
                const double n = numero();
                return fecha(m_f.tabelas.value(t == "M" ? m_tabela : t).value(n, 0.0));
            }
        }
        return numero();
    }
    double fecha(double v)
    {
        exige(")");
        return v;
    }
    QString tabela()
    {
        for (const char* t : {"M300", "M350", "L210"})
            if (aceita(t))
                return t;
        throw std::runtime_error("tabela");
    }
    QString texto()
    {
        espaco();
        exige("\"");
        const int fim = int(m_s.indexOf('"', m_i));
        const QString t = m_s.mid(m_i, fim - m_i);
        m_i = fim + 1;
        return t;
    }
    double numero()
    {
        espaco();
        if (m_i < m_s.size() && m_s[m_i] == '"')
            return texto().toDouble();
        const int ini = m_i;
        while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == '.'))
            ++m_i;
        bool ok = false;
        const double v = m_s.mid(ini, m_i - ini).toDouble(&ok);
        if (!ok)
            throw std::runtime_error(("número em " + m_s.mid(ini)).toStdString());
        return v;
    }

    QString m_s;
    int m_i = 0;
    QString m_tabela;
    const Figuras& m_f;
};

// Code -> formula of the lines of a dynamic table that have one.
QMap<QString, QString> formulas(const QString& arquivo)
{
    QFile f(QString(APURACAO_DATA_DIR) + "/" + arquivo);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    QTextStream in(&f);
    const QStringList cabecalho = in.readLine().split(',');
    const int colCodigo = int(cabecalho.indexOf("CODIGO_LANCAMENTO"));
    QMap<QString, QString> out;
    while (!in.atEnd()) {
        const QString linha = in.readLine();
        // CSV with quoted fields ("" inside quotes is one quote).
        QStringList campos;
        QString atual;
        bool aspas = false;
        for (int i = 0; i < linha.size(); ++i) {
            const QChar c = linha[i];
            if (aspas && c == '"' && i + 1 < linha.size() && linha[i + 1] == '"') {
                atual += '"';
                ++i;
            } else if (c == '"') {
                aspas = !aspas;
            } else if (c == ',' && !aspas) {
                campos << atual;
                atual.clear();
            } else {
                atual += c;
            }
        }
        campos << atual;
        if (!campos.last().trimmed().isEmpty())
            out.insert(campos.value(colCodigo), campos.last());
    }
    return out;
}

double valorDoCampo(const QString& linha, int campo)
{
    return linha.section('|', campo, campo).replace(',', '.').toDouble();
}

// The lines of `registro` after the first line that starts with `periodo`, up to the next line
// of the period's record.
QStringList doPeriodo(const QStringList& linhas, const QString& periodo, const QString& registro)
{
    int ini = -1;
    for (int i = 0; i < linhas.size() && ini < 0; ++i)
        if (linhas[i].startsWith(periodo))
            ini = i;
    const QString reg = periodo.section('|', 1, 1);
    QStringList out;
    for (int i = ini + 1; ini >= 0 && i < linhas.size() && !linhas[i].startsWith("|" + reg + "|"); ++i)
        if (linhas[i].startsWith("|" + registro + "|"))
            out << linhas[i];
    return out;
}

// Generates the ECF of the closed closing `id` and checks every computed line of M300, M350 and
// L210 against the authority's formulas; returns the file's lines.
QStringList confereFormulas(double id)
{
    QTemporaryDir dir;
    const QString caminho = dir.filePath("ECF.txt");
    EXPECT_EQ(ecf::AcaoEcf().gerar(id, caminho).situacao, ecf::AcaoEcf::Situacao::Gerado);
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromLatin1(f.readAll()).split("\r\n");

    // The year's figures: L300 and L210 of the annual period (A00 / A12), M300 and M350 of A00.
    Figuras fig;
    for (const QString& l : doPeriodo(linhas, "|L030|01012022|31122022|A00|", "L300"))
        fig.l300[l.section('|', 2, 2)] += (l.section('|', 9, 9) == "D" ? 1 : -1) * valorDoCampo(l, 8);
    EXPECT_FALSE(fig.l300.isEmpty());
    for (const QString& l : doPeriodo(linhas, "|L030|01012022|31122022|A12|", "L210"))
        fig.tabelas["L210"][l.section('|', 2, 2).toDouble()] = valorDoCampo(l, 4);
    for (const char* reg : {"M300", "M350"})
        for (const QString& l : doPeriodo(linhas, "|M030|01012022|31122022|A00|", reg))
            fig.tabelas[reg][l.section('|', 2, 2).toDouble()] = valorDoCampo(l, 6);

    struct Tabela {
        const char* registro;
        const char* arquivo;
    };
    int conferidas = 0;
    for (const Tabela& t : {Tabela{"M300", "m300a.csv"}, Tabela{"M350", "m350a.csv"}, Tabela{"L210", "l210a.csv"}}) {
        const QMap<QString, QString> fs = formulas(t.arquivo);
        EXPECT_FALSE(fs.isEmpty());
        for (auto it = fs.cbegin(); it != fs.cend(); ++it) {
            const double codigo = it.key().toDouble();
            // L210 writes only values above zero; a line the file leaves out reads 0.
            const double noArquivo = fig.tabelas[t.registro].value(codigo, 0.0);
            double esperado = 0;
            try {
                esperado = Formula(it.value(), t.registro, fig).valor();
            } catch (const std::exception& e) {
                ADD_FAILURE() << t.registro << " " << it.key().toStdString() << ": " << e.what();
                continue;
            }
            if (QString(t.registro) == "L210" && esperado <= 0)
                esperado = 0;
            EXPECT_NEAR(noArquivo, esperado, 0.005)
                << t.registro << " line " << it.key().toStdString() << ": " << it.value().toStdString();
            ++conferidas;
        }
    }
    EXPECT_GE(conferidas, 16 + 14 + 6);
    return linhas;
}

class DemoFormulas : public DbTest {};

} // namespace

TEST_P(DemoFormulas, TheRecomputedDemoPassesTheAuthoritysFormulas)
{
    hostdb::buildDemo(conn());
    const double id = hostdb::demo::ApuracaoFechada2022;
    const double empresa = hostdb::demo::EmpresaIndustria;
    const QDate ini(2022, 1, 1), fim(2022, 12, 31);
    // Spoil the computed lines first, so that only the recomputation can make them right.
    for (const char* t : {"LALUR", "LACS"})
        Query::run(QString("UPDATE APURACAO_%1 SET VALOR = 12345 WHERE ID_APURACAO_CONTABIL = :ID AND ID_TIPO_LANCAMENTO_%1 IN"
                           " (SELECT ID_TIPO_LANCAMENTO_%1 FROM TIPO_LANCAMENTO_%1 WHERE CODIGO_LANCAMENTO IN"
                           " ('2', '9', '93', '169', '171', '175', '343', '345', '349'))")
                       .arg(t),
                   {{"ID", id}});
    Query::run("UPDATE APURACAO_L210 SET VALOR = 777 WHERE ID_APURACAO_CONTABIL = :ID AND ID_TIPO_LANCAMENTO_L210 IN"
               " (SELECT ID_TIPO_LANCAMENTO_L210 FROM TIPO_LANCAMENTO_L210 WHERE CODIGO_LANCAMENTO IN ('31', '69', '99'))",
               {{"ID", id}});

    EXPECT_GT(lalur::AtualizaTotalizadoresLaLur(empresa, ini, fim, id), 0);
    EXPECT_GT(lalur::AtualizaTotalizadoresLacs(empresa, ini, fim, id), 0);
    EXPECT_EQ(lalur::AtualizaTotalizadoresL210(empresa, ini, fim, id), 3);
    // A second run finds nothing to change.
    EXPECT_EQ(lalur::AtualizaTotalizadoresLaLur(empresa, ini, fim, id), 0);
    EXPECT_EQ(lalur::AtualizaTotalizadoresLacs(empresa, ini, fim, id), 0);
    EXPECT_EQ(lalur::AtualizaTotalizadoresL210(empresa, ini, fim, id), 0);

    confereFormulas(id);
}

TEST_P(DemoFormulas, AfterALinesPartsAreEditedTheBookStillPassesAndCarriesThem)
{
    hostdb::buildDemo(conn());
    const double id = hostdb::demo::ApuracaoFechada2022;
    const double empresa = hostdb::demo::EmpresaIndustria;
    const QDate ini(2022, 1, 1), fim(2022, 12, 31);
    const QVariant usuario = Query::scalar("SELECT USUARIO_FECHAMENTO FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = 1");
    const QVariant data = Query::scalar("SELECT DATA_FECHAMENTO FROM APURACAO_CONTABIL WHERE ID_APURACAO_CONTABIL = 1");
    Query::run("UPDATE APURACAO_CONTABIL SET DATA_FECHAMENTO = NULL, USUARIO_FECHAMENTO = NULL WHERE ID_APURACAO_CONTABIL = 1");

    // What the line windows do: on addition line 37 of each tax, the fines account with its
    // entries and a Part B posting of 1.000,00 "D"; line 96 typed.
    const double conta = Query::scalar("SELECT CODIGO_CONTA_CONTABIL FROM APURACAO_LALUR_CONTAS WHERE ID_APURACAO_LALUR_CONTAS = 4").toDouble();
    const lalur::Movimento m = lalur::ValorMovimentadoPorContaContabilPeriodo(empresa, conta, ini, fim);
    int entradas = 0;
    struct Livro {
        lalur::Tributo tributo;
        const char* sufixo;
        const char* colunaParteB;
        int contaParteB;
    };
    for (const Livro& l : {Livro{lalur::Tributo::IRPJ, "LALUR", "ID_APURACAO_LALUR_C_PARTEB", 2},
                           Livro{lalur::Tributo::CSLL, "LACS", "ID_APURACAO_LACS_CONTAS_PARTEB", 3}}) {
        const QString s = l.sufixo;
        const double linha = Query::scalar(QString("SELECT L.ID_APURACAO_%1 FROM APURACAO_%1 L JOIN TIPO_LANCAMENTO_%1 T ON"
                                                   " T.ID_TIPO_LANCAMENTO_%1 = L.ID_TIPO_LANCAMENTO_%1 WHERE"
                                                   " L.ID_APURACAO_CONTABIL = 1 AND T.CODIGO_LANCAMENTO = '37'")
                                               .arg(s))
                                 .toDouble();
        ASSERT_GT(linha, 0);
        Query::run(QString("INSERT INTO APURACAO_%1_CONTAS (ID_APURACAO_%1_CONTAS, ID_APURACAO_%1, CODIGO_CONTA_CONTABIL,"
                           " VALOR, TIPO) VALUES (500, :L, :C, :V, :T)")
                       .arg(s),
                   {{"L", linha}, {"C", conta}, {"V", m.valor}, {"T", m.sigla}});
        entradas = lalur::InsereLancamentos(l.tributo, empresa, conta, ini, fim, 500);
        Query::run(QString("INSERT INTO APURACAO_%1_LANC_PARTEB (ID_APURACAO_%1_LANC_PARTEB, ID_APURACAO_%1, %2, VALOR, TIPO)"
                           " VALUES (500, :L, :P, 1000, 'D')")
                       .arg(s, l.colunaParteB),
                   {{"L", linha}, {"P", l.contaParteB}});
        // An addition: the debit on the result account plus the debit posting.
        EXPECT_NEAR(lalur::AtualizaValorLinha(l.tributo, linha), m.valor + 1000, 0.005);
        Query::run(QString("UPDATE APURACAO_%1 SET VALOR = 1234.56 WHERE ID_APURACAO_CONTABIL = 1 AND ID_TIPO_LANCAMENTO_%1 ="
                           " (SELECT ID_TIPO_LANCAMENTO_%1 FROM TIPO_LANCAMENTO_%1 WHERE CODIGO_LANCAMENTO = '96')")
                       .arg(s));
    }
    EXPECT_GT(entradas, 1);
    lalur::AtualizaTotalizadoresLaLur(empresa, ini, fim, id);
    lalur::AtualizaTotalizadoresLacs(empresa, ini, fim, id);
    Query::run("UPDATE APURACAO_CONTABIL SET DATA_FECHAMENTO = :D, USUARIO_FECHAMENTO = :U WHERE ID_APURACAO_CONTABIL = 1",
               {{"D", data}, {"U", usuario}});

    const QStringList linhas = confereFormulas(id);
    // Each edited line carries its parts: both relations, the posting, the account and its entries.
    for (const char* registro : {"M300", "M350"}) {
        const QString r = registro;
        const QString parteB = r == "M300" ? "|M305|PROV-TRAB|1000|D|" : "|M355|BCN-2018-001|1000|D|",
                      contaReg = r == "M300" ? "M310" : "M360", entrada = r == "M300" ? "M312" : "M362";
        int i = 0;
        while (i < linhas.size() && !linhas[i].startsWith("|" + r + "|37|"))
            ++i;
        ASSERT_LT(i, linhas.size()) << registro;
        EXPECT_EQ(linhas[i].section('|', 5, 5), "3") << linhas[i].toStdString();
        EXPECT_EQ(linhas[i + 1], parteB);
        EXPECT_TRUE(linhas[i + 2].startsWith("|" + contaReg + "|")) << linhas[i + 2].toStdString();
        int n = 0;
        while (linhas[i + 3 + n].startsWith("|" + entrada + "|"))
            ++n;
        EXPECT_EQ(n, entradas) << registro;
    }
}

APURACAO_DB_TESTS(DemoFormulas);
