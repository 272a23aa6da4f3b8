#pragma once
// "Detalhes - Plano de Contas Consolidado": one analytic account of the consolidating company's
// chart with its mapping to the accounts of the other companies ("Mapeamento de Contas") and the
// values eliminated on it ("Valores Eliminados"). Both grids are edited in place; each posted or
// deleted row is written at once, and closing the window posts a row still being edited. F3 (or
// "Pesquisar") in a company or account column opens the search for that column.
#include "consolidation/LinhasConsolidacao.h"
#include "framework/TF_Global_Form5.h"
#include "platform/ui/DBGrid.h"

#include <QGroupBox>
#include <QLabel>

class TF_ApuracaoContabilPlanoContasConsolidado : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ApuracaoContabilPlanoContasConsolidado(QWidget* parent = nullptr);

    // Shows the window modally for an account (CODIGO_CONTA_CONTABIL) of the closing.
    void Mostra(const consolidacao::Apuracao& apuracao, double codigoConta, const QString& conta,
                const QString& classificacao, const QString& descricao);

    QLabel* lblCodigo;
    QLabel* lblClassificacao;
    QLabel* lblDescricao;

    db::Dataset Q_Mapeamento;
    ui::DataSource DS_Mapeamento;
    QGroupBox* grbMapeamento;          // "Mapeamento de Contas"
    ui::DBGrid* grdMapeamento;
    QToolButton* btnInserirMapeamento;
    QToolButton* btnAlterarMapeamento;
    QToolButton* btnExcluirMapeamento;
    QToolButton* btnPesquisarMapeamento;
    QMenu* PopupMapeamento;

    db::Dataset Q_ValoresElimindados;
    ui::DataSource DS_ValoresElimindados;
    QGroupBox* grbValoresEliminados;   // "Valores Eliminados"
    ui::DBGrid* grdValoresEliminados;
    QToolButton* btnInserirValor;
    QToolButton* btnAlterarValor;
    QToolButton* btnExcluirValor;
    QToolButton* btnPesquisarValor;
    QMenu* PopupValores;

    void InserirMapeamento();
    void AlterarMapeamento();
    void ExcluirMapeamento();
    void InserirValor();
    void AlterarValor();
    void ExcluirValor();
    // The search of the current column of a grid (company or account); nothing for other columns.
    void Pesquisa(ui::DBGrid* grid);
    // "Alterar item" / "Excluir item" of the mapping only on a "Manual" row.
    void AtivaBotoesMapeamento();

protected:
    bool FormCloseQuery() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QGroupBox* montaGrade(const QString& titulo, db::Dataset& q, ui::DataSource& ds, ui::DBGrid*& grade,
                          const char* nomeGrade, const QVector<ui::GridColumn>& colunas, QToolButton*& inserir,
                          QToolButton*& alterar, QToolButton*& excluir, QToolButton*& pesquisar,
                          const char* prefixo, QMenu*& menu);
    void insere(ui::DBGrid* grid, const QString& primeiraColuna);
    void altera(ui::DBGrid* grid);
    void exclui(ui::DBGrid* grid);
    void poeValor(ui::DBGrid* grid, const QString& campo, const QVariant& valor);
    consolidacao::Apuracao m_apuracao;
    double m_conta = 0;
};
