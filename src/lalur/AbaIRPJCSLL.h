#pragma once
// The "IRPJ e CSLL" tab of the closing detail window: the page control PgC_LALUR_LACS_L210 with
//  - "LALUR": the Part B accounts of the IRPJ ("M010 - Identificação da Conta na parte B do
//    e-Lalur") and the demonstration of the real profit ("M300 - Demonstração do Lucro Real"), one
//    grid per period ("Anual", or "1º Trimestre" to "4º Trimestre");
//  - "LACS": the same for the CSLL (Part B accounts of tax "C", M350 demonstration);
//  - "L210 - Informativo da Composição de Custos": a period strip over one editable grid.
//
// The tab does not know the closing window's class: it reaches the closing through JanelaApuracao
// (the closing window implements it), so that the closing layer builds it without this layer
// depending on it. The period rows of a closing are created lazily, the first time a book's tab
// needs them (InserePeriodosLalur, InserePeriodosLacs, INSERE_PERIODOS_L210).
#include "lalur/Totalizadores.h"
#include "platform/db/Dataset.h"
#include "platform/hostdb/LalurPeriods.h"
#include "platform/ui/DBGrid.h"

#include <QObject>
#include <QStyledItemDelegate>
#include <functional>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <array>

namespace lalur {

// How the grids mark their rows: headings and results in bold; in the L210 grid, the values a user
// types on a tooltip-coloured background.
class DestaqueLinhas : public QStyledItemDelegate {
public:
    DestaqueLinhas(ui::DBGrid* grade, std::function<bool(int)> negrito, std::function<bool(int, const QString&)> realce);
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override;

private:
    ui::DBGrid* m_grade;
    std::function<bool(int)> m_negrito;
    std::function<bool(int, const QString&)> m_realce;
};

// What the tab needs of the closing window.
class JanelaApuracao {
public:
    virtual ~JanelaApuracao() = default;
    // The closing being edited (the closings list's MainTable).
    virtual db::Dataset& Registro() = 0;
    // Closed, as last read from the database.
    virtual bool Fechada() = 0;
    // The window's save of a record being edited or inserted (one transaction, the closing's own
    // rules included), then back into edit. Nothing when the record is in browse.
    virtual void GravaPendentes() = 0;
};

class AbaIRPJCSLL : public QObject {
    Q_OBJECT
public:
    // Builds the tab's controls into `pagina` (the window's TbS_IRPJ_CSLL).
    AbaIRPJCSLL(QWidget* pagina, JanelaApuracao& janela);

    // One period tab of a demonstration: its grid, its query and its line button.
    struct Trimestre {
        QWidget* aba = nullptr;
        db::Dataset* consulta = nullptr;
        ui::DBGrid* grade = nullptr;
        QToolButton* botao = nullptr;
        QToolButton* copia = nullptr;           // B_CopiaM300T1.. / B_CopiaM350T1..
    };
    // The controls of one tax (LALUR or LACS).
    struct Livro {
        explicit Livro(Tributo t) : tributo(t) {}
        Tributo tributo;
        QWidget* aba = nullptr;                 // TbS_LALUR / TbS_LACS
        QTabWidget* paginas = nullptr;          // PGC_Lalur / PGC_Lacs: M010 and the demonstration
        QWidget* abaM010 = nullptr;
        QWidget* abaDemonstracao = nullptr;
        ui::DBGrid* gradeM010 = nullptr;
        QToolButton* botaoAddM010 = nullptr;
        QToolButton* botaoModM010 = nullptr;
        QToolButton* botaoExcluiM010 = nullptr;
        QTabWidget* periodos = nullptr;         // PGC_M300 / PGC_M350
        std::array<Trimestre, 4> trimestres;
        QToolButton* botaoTotais = nullptr;     // btnTotaisM300 / btnTotaisM350
    };

    QTabWidget* PgC_LALUR_LACS_L210;
    Livro Lalur{Tributo::IRPJ};
    Livro Lacs{Tributo::CSLL};
    QWidget* TbS_L210;
    QTabBar* TbC_L210;
    ui::DBGrid* grdL210;
    QToolButton* B_CopiaL210;

    // The Part B accounts of the closing for the tax of the active tab ("I" / "C").
    db::Dataset Q_M010;
    ui::DataSource DS_M010;
    std::array<db::Dataset, 4> Q_Trimestres;        // Q_1Trimestre .. Q_4Trimestre
    std::array<db::Dataset, 4> Q_Trimestres_Lacs;   // Q_1Trimestre_Lacs .. Q_4Trimestre_Lacs
    std::array<ui::DataSource, 8> DS_Trimestres;
    db::Dataset Q_Movimentos_L210;
    ui::DataSource DS_Movimentos_L210;
    // The line being edited in the line window (VALOR and HISTORICO written back).
    db::Dataset Q_AtualizaM300;
    db::Dataset Q_AtualizaM350;

    // --- the closing window's steps -----------------------------------------------------------
    // Opening: first sub-tabs, the grids of both demonstrations and the L210 strip loaded.
    void Prepara();
    // A tab of the window's PageControl2 was chosen: the IRPJ and CSLL tab opens on its first
    // sub-tabs, and while "LALUR" is the active sub-tab its periods are made ready.
    void AbaDaJanelaMudou(bool abaIRPJCSLL);
    // Locking: nothing here changes while the closing is closed.
    void AtivaDesativa(bool fechada);

    // --- handlers -----------------------------------------------------------------------------
    void PgC_LALUR_LACS_L210Change(int indice);
    void btnTotaisClick(Livro& l);
    void B_ModLinhaClick(Livro& l, int trimestre);
    void B_AddM010Click(Livro& l);
    void B_ModM010Click(Livro& l);
    void B_ExcluiM010Click();
    void TbC_L210Change(int indice);
    // The copy windows of a period's parametrisation (the active period tab is the origin).
    void B_CopiaClick(Livro& l, int trimestre);
    void B_CopiaL210Click();

    // The periods shown (the closing's year, or the four calendar quarters of its start year).
    QVector<hostdb::lalur::Periodo> Periodos() const;
    bool Trimestral() const;
    // The tax of the active LALUR/LACS tab ("I" while LACS is not active).
    QString TributoAtivo() const;

private:
    void montaLivro(Livro& l, std::array<db::Dataset, 4>& consultas, int primeiraFonte);
    void montaL210();
    void abreM010(const QString& tributo);
    void carregaPeriodos(Livro& l);
    // Creates the book's periods when its first period has no rows (an open, stored closing).
    bool criaPeriodosSeFaltam(const QString& rotina, db::Dataset& primeiro);
    void preparaLivro(Livro& l);
    void preparaL210();
    void montaAbasL210();
    hostdb::lalur::Periodo periodoL210() const;
    void aposGravarL210();
    void recalculaL210(const hostdb::lalur::Periodo& p);
    void atualizaBotoes();
    void atualizaBotaoLinha(Livro& l, int trimestre);
    void atualizaEdicaoL210();
    void recalcula(Tributo t, const hostdb::lalur::Periodo& p);
    void marcaLinhas(ui::DBGrid* grade, bool l210);
    double idApuracao() const;
    double empresa() const;

    JanelaApuracao& m_janela;
    bool m_fechada = false;
    bool m_montandoL210 = false;
    int m_abaL210 = -1;
};

} // namespace lalur
