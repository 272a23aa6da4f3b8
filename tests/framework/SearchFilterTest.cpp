// The search windows and the filter dialog: typed values are bound, never pasted into the SQL.
#include "Fixture.h"

#include "framework/TF_FiltroGlobal2.h"
#include "framework/TF_PesquisaGlobal5.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

using namespace fwtest;
using testsupport::DbTest;

namespace {

class SearchTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        conn().exec("CREATE TABLE T_PES (ID INTEGER, CODIGO INTEGER, DESCRICAO VARCHAR(40), DATA DATE)");
        conn().exec("INSERT INTO T_PES VALUES (1, 10, 'Alfa', '2020-01-01')");
        conn().exec("INSERT INTO T_PES VALUES (2, 20, 'alfabeto', '2021-06-30')");
        conn().exec("INSERT INTO T_PES VALUES (3, 30, 'D''Ávila', NULL)");
        conn().exec("INSERT INTO T_PES VALUES (4, 2, 'Beta', '2022-12-31')");
    }
    // Types a value and searches, as the user does.
    static void search(TF_PesquisaGlobal5& w, const QString& value, int op = -1)
    {
        if (op >= 0)
            w.ComboBox2->setCurrentIndex(op);
        w.Word_Search->setFocus();
        w.Word_Search->selectAll();
        QTest::keyClicks(w.Word_Search, value);
        QTest::keyClick(w.Word_Search, Qt::Key_Return);
    }
    ui::ScopedScriptedDialogs dialogs;
    TF_PesquisaGlobal5 pesquisa;
    const QString sql = "SELECT CODIGO, DESCRICAO, DATA FROM T_PES";
};

TEST_P(SearchTest, ASingleMatchIsChosenAtOnce)
{
    dialogs->onModal("F_PesquisaGlobal5", [&](QDialog& d) {
        auto& w = static_cast<TF_PesquisaGlobal5&>(d);
        EXPECT_TRUE(w.Word_Search->hasFocus());
        EXPECT_FALSE(w.B_Localiza->isEnabled());   // until something is typed
        EXPECT_EQ(w.ComboBox1->currentText(), "DESCRICAO");
        EXPECT_EQ(w.ComboBox2->currentText(), "Iniciado");
        search(w, "bet");
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(pesquisa.Open(sql, 1, 2, 1, pgWordSearch).toInt(), 2);
    EXPECT_FALSE(pesquisa.Query.isActive());
}

TEST_P(SearchTest, AQuoteIsSearchedLiterallyAndLetterModesCompare)
{
    dialogs->onModal("F_PesquisaGlobal5", [&](QDialog& d) { search(static_cast<TF_PesquisaGlobal5&>(d), "'"); });
    EXPECT_EQ(pesquisa.Open(sql, 2, 2, 3, pgWordSearch).toString(), "D'Ávila");

    dialogs->onModal("F_PesquisaGlobal5", [&](QDialog& d) {
        auto& w = static_cast<TF_PesquisaGlobal5&>(d);
        EXPECT_EQ(w.Word_Search->text(), "'");   // the value stays from the previous search
        w.RadioIdentico->setChecked(true);
        search(w, "alf");
        ASSERT_FALSE(w.isVisible());          // only "alfabeto" matches exactly
        w.RadioMaiuscula->setChecked(true);
    });
    EXPECT_EQ(pesquisa.Open(sql, 2, 2, 1, pgWordSearch).toString(), "alfabeto");

    dialogs->onModal("F_PesquisaGlobal5", [&](QDialog& d) {
        auto& w = static_cast<TF_PesquisaGlobal5&>(d);
        search(w, "alf");
        EXPECT_TRUE(w.isVisible());           // two rows: the window stays on the first
        EXPECT_EQ(w.Query.recordCount(), 2);
        EXPECT_EQ(w.Query.currentRow(), 0);
        w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(1, 0));
        w.B_OK->click();
    });
    EXPECT_EQ(pesquisa.Open(sql + " ORDER BY CODIGO", 1, 2, 1, pgWordSearch).toInt(), 20);
}

TEST_P(SearchTest, NumbersAndDatesCompareAsWhatTheyAre)
{
    dialogs->onModal("F_PesquisaGlobal5", [&](QDialog& d) {
        auto& w = static_cast<TF_PesquisaGlobal5&>(d);
        w.ComboBox1->setCurrentIndex(0);
        search(w, "10", 6);   // CODIGO > 10, not the text order ("2" > "10")
        EXPECT_EQ(w.Query.recordCount(), 2);
        w.ComboBox1->setCurrentIndex(2);
        search(w, "31/12/2022", 3);
    });
    EXPECT_EQ(pesquisa.Open(sql, 2, 1, 1, pgWordSearch).toString(), "Beta");
}

TEST_P(SearchTest, RowidIsHiddenAndOrderingSurvivesASearch)
{
    dialogs->onModal("F_PesquisaGlobal5", [&](QDialog& d) {
        auto& w = static_cast<TF_PesquisaGlobal5&>(d);
        for (int i = 0; i < w.ComboBox1->count(); ++i)
            EXPECT_NE(w.ComboBox1->itemData(i).toString(), "ROWID");
        EXPECT_EQ(w.DBGrid1->columnOf("ROWID"), -1);
        EXPECT_EQ(w.DBGrid1->columns().size(), 2);
        EXPECT_EQ(w.Query.textAt(0, 2), "Alfa");   // the first ordering, by code
        w.CliqueTitulo("DESCRICAO");
        w.CliqueTitulo("DESCRICAO");
        const QStringList lines = w.Query.lines();
        EXPECT_EQ(lines.filter("/* Clausula ORDER BY */").size(), 1);
        EXPECT_EQ(lines.filter(QRegularExpression("^ORDER BY")).size(), 1);
        w.RadioIdentico->setChecked(true);
        search(w, "a", 2);   // "Contendo", as typed: Alfa, alfabeto, D'Ávila
        ASSERT_EQ(w.Query.recordCount(), 3);
        EXPECT_EQ(w.Query.textAt(0, 2), "Alfa");   // still by description
        EXPECT_EQ(w.Query.textAt(2, 2), "alfabeto");
        EXPECT_EQ(w.Query.lines().filter(QRegularExpression("^ORDER BY")).size(), 1);
        w.RadioMaiuscula->setChecked(true);
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
    });
    const QVariant v = pesquisa.Open("SELECT ID AS ROWID, CODIGO, DESCRICAO FROM T_PES WHERE CODIGO > 5", 1, 3, 1,
                                     pgWordSearch, " codigo ");
    EXPECT_TRUE(v.isNull());   // cancelled
}

TEST_P(SearchTest, ASearchWhoseSqlFailsReportsTheDatabaseError)
{
    EXPECT_THROW(pesquisa.Open("SELECT NADA FROM T_INEXISTENTE", 1, 1, 1, pgSingle), db::Error);
    dialogs->onModal("F_PesquisaGlobal5", [&](QDialog& d) {
        auto& w = static_cast<TF_PesquisaGlobal5&>(d);
        EXPECT_FALSE(w.Panel1->isVisibleTo(&w));
        EXPECT_FALSE(w.Localizar1->isEnabled());
        EXPECT_TRUE(w.DBGrid1->hasFocus());
        w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(3, 0));
        emit w.DBGrid1->doubleClicked(w.DBGrid1->currentIndex());
    });
    EXPECT_EQ(pesquisa.Open(sql, 2, 1, 1, pgSingle).toString(), "Beta");
}

TEST_P(SearchTest, TheOtherSearchWindows)
{
    // TF_PesquisaGlobal2 never chooses by itself and shows ROWID.
    TF_PesquisaGlobal2 p2;
    dialogs->onModal("F_PesquisaGlobal2", [&](QDialog& d) {
        auto& w = static_cast<TF_PesquisaGlobal2&>(d);
        EXPECT_EQ(w.ComboBox2->itemText(0), "Contendo");
        EXPECT_NE(w.DBGrid1->columnOf("ROWID"), -1);
        w.Word_Search->setText("beta");
        w.B_Pesquisa->click();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.Query.recordCount(), 1);
        w.B_OK->click();
    });
    EXPECT_EQ(p2.Open("SELECT ID AS ROWID, CODIGO, DESCRICAO FROM T_PES", 2, 3, 1, pgWordSearch).toInt(), 2);

    // TF_PesquisaGlobal: the value goes into the query's own parameter.
    TF_PesquisaGlobal p1;
    p1.Query.setSql("SELECT CODIGO, DESCRICAO FROM T_PES\nWHERE UPPER(DESCRICAO) LIKE :WordSearch\nORDER BY CODIGO");
    dialogs->onModal("F_PesquisaGlobal", [&](QDialog& d) {
        auto& w = static_cast<TF_PesquisaGlobal&>(d);
        w.Word_Search->setText("'AV");
        w.B_Localiza->click();
        EXPECT_EQ(w.Query.recordCount(), 0);   // "'AV" is not in "D'ÁVILA"
        w.Word_Search->setText("alf");
        w.RadioIniciado->setChecked(true);
        w.B_Localiza->click();
        EXPECT_EQ(w.Query.recordCount(), 2);
        w.CliqueTitulo("CODIGO");
        w.CliqueTitulo("CODIGO");
        EXPECT_EQ(w.Query.textAt(0, 0), "20");   // descending on the second click
        w.B_OK->click();
    });
    ASSERT_TRUE(p1.Open());
    EXPECT_EQ(p1.GetResults(2).toString(), "alfabeto");

    // TF_PesquisaGlobal5Report: the marked rows.
    TF_PesquisaGlobal5Report pr;
    dialogs->onModal("F_PesquisaGlobal5Report", [&](QDialog& d) {
        auto& w = static_cast<TF_PesquisaGlobal5Report&>(d);
        w.SelecionaTodos();
        w.Marca(1, false);
        w.B_OK->click();
    });
    TParametrosPesquisa par;
    par.Sql = "SELECT 'N' AS SEL, CODIGO, DESCRICAO FROM T_PES ORDER BY CODIGO";
    par.ResultField = 2;
    par.utilizaMultiplasSelecao = true;
    EXPECT_EQ(pr.Open(par), QStringList({"2", "20", "30"}));
}

APURACAO_DB_TESTS(SearchTest);

// --- the filter dialog of the list windows --------------------------------------------------

class FilterTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        createTable(conn());
        conn().exec("INSERT INTO T_REG VALUES (4, 'O''Brien', 5, '2020-07-01', NULL)");
        list = std::make_unique<RegLista>();
        activate(list.get());
    }
    struct Criterio {
        QString conector, campo, operador, valor1, valor2;
    };
    // Opens the filter, types the criteria and presses OK; `then` runs with the dialog still up.
    void filtra(const QVector<Criterio>& cs, std::function<void(TF_FiltroGlobal2&)> then = {})
    {
        dialogs->onModal("F_FiltroGlobal2", [&](QDialog& d) {
            auto& f = static_cast<TF_FiltroGlobal2&>(d);
            while (f.Q_Criterio.recordCount() > 0)
                f.B_Exclui->click();
            for (const Criterio& c : cs) {
                f.B_Insere->click();
                f.Q_Criterio.setValue("CONECTOR", c.conector);
                f.Q_Criterio.setValue("CAMPO", c.campo);
                f.Q_Criterio.setValue("OPERADOR", c.operador);
                f.Q_Criterio.setValue("VALOR1", c.valor1);
                f.Q_Criterio.setValue("VALOR2", c.valor2);
            }
            f.B_OK->click();
            if (then)
                then(f);
        });
        list->B_Filtro->click();
    }
    QStringList names()
    {
        QStringList out;
        for (int r = 0; r < list->MainTable.recordCount(); ++r)
            out << list->MainTable.textAt(r, 1);
        return out;
    }
    ui::ScopedScriptedDialogs dialogs;
    std::unique_ptr<RegLista> list;
};

TEST_P(FilterTest, CriteriaBindTheirValuesByTheColumnsKind)
{
    struct Case {
        QVector<Criterio> criteria;
        QStringList expected;
    };
    const Case cases[] = {
        {{{"E", "NOME", "IGUAL", "O'Brien", ""}}, {"O'Brien"}},
        {{{"E", "VALOR", "MAIOR", "15", ""}, {"OU", "NOME", "INICIADO", "Ga", ""}}, {"Beta", "Gama"}},
        {{{"E", "DATA", "ENTRE", "01/01/2020", "31/12/2020"}}, {"Alfa", "O'Brien"}},
        {{{"E", "ID", "DENTRO", "1, 3", ""}}, {"Beta", "Gama"}},
        {{{"E", "VALOR", "NULO", "", ""}}, {"Gama"}},
        {{{"E", "NOME", "CONTENDO", "et", ""}, {"E", "VALOR", "MENOR IGUAL", "20,5", ""}}, {"Beta"}},
        {{}, {"Beta", "Alfa", "Gama", "O'Brien"}},   // no criterion: the whole list again
    };
    for (const Case& c : cases) {
        filtra(c.criteria);
        EXPECT_EQ(names(), c.expected) << list->MainTable.sql().toStdString();
        EXPECT_FALSE(list->MainTable.sql().contains("O'Brien"));
        EXPECT_FALSE(list->MainTable.sql().contains("2020"));
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_P(FilterTest, ACriterionThatDoesNotReadLeavesTheListAsItWas)
{
    filtra({{"E", "NOME", "IGUAL", "Alfa", ""}});
    const QString before = list->MainTable.sql();
    ASSERT_EQ(names(), QStringList({"Alfa"}));
    bool stillOpen = false;
    filtra({{"E", "VALOR", "IGUAL", "abc", ""}}, [&](TF_FiltroGlobal2& f) { stillOpen = f.isVisible(); });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(dialogs->lastText(), "Erro no Critério de Seleção!");
    EXPECT_EQ(dialogs->shown.back().kind, ui::MsgKind::Error);
    EXPECT_EQ(list->MainTable.sql(), before);
    EXPECT_EQ(names(), QStringList({"Alfa"}));

    filtra({{"E", "DATA", "IGUAL", "32/01/2020", ""}});
    EXPECT_EQ(dialogs->lastText(), "Data Inválida!\n\rFormato válido : DD/MM/AAAA");
    EXPECT_EQ(names(), QStringList({"Alfa"}));

    // The saved criteria come back the next time; a title click keeps the filter.
    dialogs->onModal("F_FiltroGlobal2", [&](QDialog& d) {
        auto& f = static_cast<TF_FiltroGlobal2&>(d);
        ASSERT_EQ(f.Q_Criterio.recordCount(), 1);
        EXPECT_EQ(f.Q_Criterio.value("VALOR1").toString(), "Alfa");
        f.B_Cancela->click();
    });
    list->B_Filtro->click();
    list->CliqueTitulo("NOME");
    EXPECT_EQ(names(), QStringList({"Alfa"}));
}

TEST_P(FilterTest, TheOperatorDecidesWhichValuesCanBeTyped)
{
    dialogs->onModal("F_FiltroGlobal2", [&](QDialog& d) {
        auto& f = static_cast<TF_FiltroGlobal2&>(d);
        f.B_Insere->click();
        EXPECT_EQ(f.Q_Criterio.value("CONECTOR").toString(), "E");
        EXPECT_EQ(f.Q_Criterio.value("OPERADOR").toString(), "IGUAL");
        EXPECT_EQ(f.Q_Criterio.value("CAMPO").toString(), "ID");   // the first column
        EXPECT_TRUE(f.edtValor2->isReadOnly());
        f.Q_Criterio.setValue("OPERADOR", "ENTRE");
        EXPECT_FALSE(f.edtValor2->isReadOnly());
        f.Q_Criterio.setValue("VALOR1", "1");
        f.Q_Criterio.setValue("VALOR2", "2");
        f.Q_Criterio.setValue("OPERADOR", "MAIOR");
        EXPECT_TRUE(f.Q_Criterio.field("VALOR2").isNull());
        EXPECT_EQ(f.Q_Criterio.value("VALOR1").toString(), "1");
        f.Q_Criterio.setValue("OPERADOR", "NULO");
        EXPECT_TRUE(f.Q_Criterio.field("VALOR1").isNull());
        EXPECT_TRUE(f.edtValor1->isReadOnly());
        f.B_Cancela->click();
    });
    list->B_Filtro->click();
    EXPECT_EQ(names().size(), 4);
}

APURACAO_DB_TESTS(FilterTest);

} // namespace
