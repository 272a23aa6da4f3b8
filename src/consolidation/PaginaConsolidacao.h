#pragma once
// The "Consolidação" page of the closing detail window: the option "Possui Escrituração
// Consolidada" (DBCheckBox1, bound to ESCRITURACAO_CONSOLIDADA), the consolidated companies with
// their record window, and the consolidated chart with the window of an account's mapping and
// eliminated values.
//
// Ticking the option saves the closing and prepares its consolidation rows: a closing being
// created takes those of the company's last closing (GERANOVOREGISTRO), a stored one registers its
// own company (GERAEMPRESACONSOLIDADA). Unticking saves the closing and closes both lists; the rows
// stay, so that ticking again brings them back. Opening the window or the page changes nothing.
//
// The page reaches the closing window only through JanelaApuracao (the closing code builds it).
#include "consolidation/LinhasConsolidacao.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"

#include <QGroupBox>
#include <QMenu>
#include <QObject>
#include <QToolButton>

class TF_ApuracaoContabilEmpresaConsolidada;
class TF_ApuracaoContabilPlanoContasConsolidado;

namespace consolidacao {

// What the page needs from the closing window around it.
class JanelaApuracao {
public:
    virtual ~JanelaApuracao() = default;
    virtual db::Dataset& registro() = 0;           // the closing being edited
    virtual ui::DataSource* fonteRegistro() = 0;     // its data source
    virtual void grava() = 0;                        // the window's save (one transaction)
    virtual bool fechada() = 0;                      // closed, as last read from the database
    virtual bool somenteConsulta() = 0;              // the login may not change a stored closing
    virtual double ultimaApuracao() = 0;             // the company's last closing when this one was created
};

class PaginaConsolidacao : public QObject {
    Q_OBJECT
public:
    PaginaConsolidacao(QWidget* pagina, JanelaApuracao& janela, QWidget* dono);

    ui::DBCheckBox* DBCheckBox1;
    QGroupBox* grbEmpresasConsolidadas;
    ui::DBGrid* grdEmpresasConsolidadas;
    QToolButton* B_InserirEmpConsolidada;
    QToolButton* B_AlterarEmpConsolidada;
    QToolButton* B_ExcluirEmpConsolidada;
    QMenu* PopupEmpresas;
    QAction* Adiciona1;
    QAction* Modifica1;
    QAction* Exclui1;
    QGroupBox* grbPlanoContas;
    ui::DBGrid* grdPlanoContas;
    QToolButton* B_AlterarPlanoContas;
    QMenu* PopupPlanoContas;
    QAction* Modifica2;

    db::Dataset Q_EmpresaConsolidada;
    ui::DataSource DS_EmpresaConsolidada;
    db::Dataset Q_PlanoContasConsolidado;
    ui::DataSource DS_PlanoContasConsolidado;

    TF_ApuracaoContabilEmpresaConsolidada* F_ApuracaoContabilEmpresaConsolidada;
    TF_ApuracaoContabilPlanoContasConsolidado* F_ApuracaoContabilPlanoContasConsolidado;

    // Opening of the closing window: lists open when the closing is consolidated, else closed.
    void PreparaAbertura();
    // After the consolidation rows of a new closing were prepared elsewhere: reopen and enable.
    void AposGerarConsolidacao();
    // Enabling of the option, the buttons and the menu entries.
    void AtivaBotoes();

    void DBCheckBox1Click();
    void B_InserirEmpConsolidadaClick();
    void B_AlterarEmpConsolidadaClick();
    void B_ExcluirEmpConsolidadaClick();
    void B_AlterarPlanoContasClick();

private:
    Apuracao apuracao();
    void abreListas();
    void fechaListas();
    void reabrePlano();
    JanelaApuracao& m_janela;
};

} // namespace consolidacao
