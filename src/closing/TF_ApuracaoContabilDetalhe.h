#pragma once
// The detail window of one closing ("Apuração Contábil Detalhe"). It edits the current row of the
// closings list's MainTable through the list's data source DS_MainTable: one buffer for the closing.
//
// Layout: the header (pnlCabecalho), PageControl1 with "Parâmetros" (pgParametros, holding
// PageControl2: "Gerais", "Consolidação", "Lançamentos Extemporâneos", "Questionário",
// "IRPJ e CSLL") and "Fechamento" (pgFechamento: closing stamps, the close/reopen button and the
// groups "ECD" and "ECF").
//
// Other parts of the module slot in without touching this class's code:
//  - their controls go into the pages and groups below (pgConsolidacao, pgExtemporaneos,
//    TbS_IRPJ_CSLL, grbECD, grbECF), built from montaExtensoes() (TF_ApuracaoContabilDetalheExtensoes.cpp);
//  - their behaviour hooks into the opening, the locking, the change of tab and the closing of
//    the window through the hook lists (AoAbrirConsultas, AoMostrar, ...).
#include "closing/CampoCnpjCpf.h"
#include "closing/TF_Mensagem.h"
#include "framework/TF_DetailGrid5.h"
#include "platform/ui/DataControls.h"
#include "sped/GenerationRun.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>
#include <vector>

class TF_ApuracaoContabil;
namespace lalur {
class AbaIRPJCSLL;
}

class TF_ApuracaoContabilDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    // `lista`: the closings list whose MainTable and DS_MainTable the window edits.
    explicit TF_ApuracaoContabilDetalhe(TF_ApuracaoContabil* lista, QWidget* parent = nullptr);
    ~TF_ApuracaoContabilDetalhe() override;

    TF_ApuracaoContabil* Lista() const { return m_lista; }
    // The size the window opens at on a screen with that free area (the screen less its bars).
    static QSize TamanhoInicial(const QSize& disponivel);
    // The closing being edited (the list's MainTable) and its key.
    db::Dataset& Registro() const;
    double IdApuracao() const;

    // --- state --------------------------------------------------------------------------------
    bool apFechada = false;        // closed, as last read from the database
    QString OldDataInicial;        // text of edtDataInicial when it gained focus (and at show)
    QString NewDataInicial;        // text of edtDataInicial after it lost focus

    // --- owned windows ------------------------------------------------------------------------
    TF_Mensagem* F_Mensagem;
    // The consolidation dialogs (created by the consolidation windows when they are built).
    QPointer<QWidget> F_ApuracaoContabilEmpresaConsolidada;
    QPointer<QWidget> F_ApuracaoContabilPlanoContasConsolidado;

    // --- header -------------------------------------------------------------------------------
    QFrame* pnlCabecalho;
    ui::DBText* txtApuracao;          // ID_APURACAO_CONTABIL
    QLabel* txtEmpresa;               // RAZAO_SOCIAL of the company chosen in the list
    ui::DBDateEdit* edtDataInicial;   // DATA_INICIAL
    ui::DBDateEdit* edtDataFinal;     // DATA_FINAL, always read-only
    ui::DBText* txtDataCriacao;       // DATA_CRIACAO
    ui::DBText* txtUsuarioCriacao;    // USUARIO_CRIACAO
    QGroupBox* GpB_ApuracaoConsolidada;
    QLabel* Lbl_CNPJConsolidada;
    QPlainTextEdit* Memo_CNPJConsolidada;

    // --- pages --------------------------------------------------------------------------------
    QTabWidget* PageControl1;
    QWidget* pgParametros;
    QWidget* pgFechamento;
    QTabWidget* PageControl2;
    QWidget* pgGerais;
    QWidget* pgConsolidacao;
    QWidget* pgExtemporaneos;
    QWidget* pgQuestionario;
    QWidget* TbS_IRPJ_CSLL;
    lalur::AbaIRPJCSLL* AbaIRPJCSLL = nullptr;   // its LALUR, LACS and L210 tabs (src/lalur)
    enum { IdxGerais = 0, IdxConsolidacao = 1, IdxExtemporaneos = 2, IdxQuestionario = 3, IdxIRPJCSLL = 4 };

    // --- "Gerais": signatories ----------------------------------------------------------------
    QGroupBox* grbAssinantes;
    QGroupBox* grbContador;
    QGroupBox* grbProcurador;
    ui::DBLookupCombo* lkpCodQualificacaoCont;
    ui::DBEdit* edtCNPJ_CPF;
    ui::DBEdit* edtNome;
    ui::DBEdit* edtCRC;
    ui::DBLookupCombo* lkpContadorUF;
    ui::DBDateEdit* edtContadorValidadeCRC;
    ui::DBEdit* edtFone;
    ui::DBEdit* edtEmail;
    QRadioButton* rdbRespAssinante1;
    ui::DBLookupCombo* lkpCodQualificacaoProcurador;
    ui::DBEdit* edtCNPJ_CPF_Procurador;
    ui::DBEdit* edtNome_Procurador;
    ui::DBEdit* edtCRC_Procurador;
    ui::DBLookupCombo* lpkProcuradorUFCRC;
    ui::DBDateEdit* edtProcuradorValidadeCRC;
    ui::DBEdit* edtFone_Procurador;
    ui::DBEdit* edtEmail_Procurador;
    QRadioButton* rdbRespAssinante2;
    QButtonGroup* grpResponsavelLegal;   // the two options exclude each other
    // The tax-number boxes with their masks (the term responsible's box joins them when built).
    std::vector<closing::CampoCnpjCpf*> CamposCnpjCpf;
    closing::CampoCnpjCpf* RegistraCampoCnpjCpf(ui::DBEdit* campo);

    // --- "Gerais": general parameters ---------------------------------------------------------
    ui::DBRadioGroup* rgFormaApuracao;
    ui::DBLookupCombo* cmbIndicadorSituacaoEspecial;
    ui::DBDateEdit* edtDataSituacaoEspecial2;
    ui::DBLookupCombo* cmbIndicadorInicioPeriodo;
    ui::DBLookupCombo* cmbIndicadorTipoECF;
    ui::DBEdit* edtCodigoSCP;
    ui::DBEdit* edtQtdeSCP;
    ui::DBLookupCombo* cmbFormaTributacao;
    ui::DBLookupCombo* cmbFormaTributacaoPeriodoDetalhe;
    ui::DBLookupCombo* cmbQualificacaoPessoaJuridica;
    ui::DBLookupCombo* cmbFormaApuracaoEstimativaMensal;
    ui::DBLookupCombo* cmbEscrituracao;
    ui::DBLookupCombo* lkpCodQualificacaoEmp;
    ui::DBLookupCombo* lkpEstoqueFinal;
    ui::DBLookupCombo* cmbIndRecReceita;
    ui::DBEdit* edtPatrimonioRemanescenteCasoCisao;
    ui::DBLookupCombo* cmbRastreamentoPlanoContas;
    ui::DBCheckBox* chkMudancaPlanoContas;

    // Lists of the lookups.
    db::Dataset qryIndicadorSituacaoEspecial;
    db::Dataset qryIndicadorInicioPeriodo;
    db::Dataset qryInidicadorTipoECF;
    db::Dataset qryFormaTributacao;
    db::Dataset qryFormaTributacaoDetalhe;
    db::Dataset qryQualificacaoPessoaJuridica;
    db::Dataset qryFormaApuracaoEstimativaMensal;
    db::Dataset qryPatrimonioRemanescente;
    db::Dataset qryCodQualificacao;
    db::Dataset qryAvalicaoEstoque;
    db::Dataset qryIndRecReceita;
    db::Dataset qryPlanoContasRefetenciado;
    db::Dataset qryCodQualifContador;
    db::Dataset qryCodQualifProcurador;
    db::Dataset Q_CONTADOR_UF;

    // --- "Questionário" -----------------------------------------------------------------------
    // Every question by its control name (cxDBRadioOptREFIS, ..., RdG_IND_OUTROS) and its label.
    QHash<QString, ui::DBRadioGroup*> Perguntas;
    QHash<QString, QLabel*> LegendasPerguntas;
    ui::DBRadioGroup* Pergunta(const QString& nome) const { return Perguntas.value(nome); }
    ui::DBRadioGroup* cxDBRadioCSLL;
    QLabel* lblCSLL;
    ui::DBRadioGroup* cxDBRadioOptRTT;
    ui::DBRadioGroup* cxDBRadioDifFCont;
    ui::DBRadioGroup* cxDBRadioPJHab;
    QLabel* lblPJHab;
    ui::DBRadioGroup* rdgIndLucExp;
    static const QStringList& RegimesEspeciais();   // RdG_IND_REPES ... RdG_IND_OUTROS
    QGroupBox* grbRegimesEspeciais;                 // the seven regimes, shown with them

    // --- "Fechamento" -------------------------------------------------------------------------
    ui::DBText* txtDataFechamento;
    ui::DBText* txtUsuarioFechamento;
    // "Fechar" / "Reabrir": a tool button, so that the no-update mode disables it with the others.
    QToolButton* B_ImprimirApuracao;
    QGroupBox* grbECD;
    QGroupBox* grbECF;
    QLabel* txtVersaoECD;              // result of BuscaVersaoECD for the start date
    QLabel* txtVersaoECF;              // result of BuscaVersaoECF for the start date and situation
    QLineEdit* edtCaminhoECD;          // output file of the ECD (not stored)
    QLineEdit* edtCaminhoECF;          // output file of the ECF (not stored)

    // --- routines -----------------------------------------------------------------------------
    bool ApuracaoFechada(double idApuracao) const;
    bool ExisteApuracaoAnterior() const;
    bool ExisteApuracaoPosterior() const;
    void AtivaDesativaCampos();
    // Validation of a change of ECF_FORMA_APURACAO (installed on the field while the window shows):
    // asks per book before its periods are to go, refuses at the first "No" and in the no-update
    // mode. The books go only when the change is saved (OnCommit, in the save's transaction).
    void ValidaOuApagaApuracao(db::Field& campo, const QVariant& novoValor);
    // Deletion of the current closing of `ds` (the list's "Exclui"): the question names what goes
    // with it; the closing and every row that depends on it go in one transaction.
    void ExcluiApuracao(db::Dataset& ds);
    void mostraMensagem(bool ativa, const QString& tipoArquivo);
    void AtivaCamposSCP();
    void AtivaDataSituacaoEspecial();
    void AtivaTipoEscrituracao();
    void gerenciaCriterioReceita();
    void ExibeAbaIRPJCSLL();
    void ExibeRegimesEspeciais(bool visivel);
    void MostraApuracaoConsolidadaCNPJ(double codigoEmpresa);
    // The CSLL question of a start year; `defineValor`: also sets the year's first answer.
    void MontaPerguntaCSLL(int ano, bool defineValor);
    // The qualification rule of the accountant (first group) and of the attorney (second).
    void RegraQualificacaoContador();
    void RegraQualificacaoProcurador();
    // Stores the generated file named in the path box in the closing's row (outside the record's
    // save); nothing when the file does not exist.
    void GravaArquivoECD();
    void GravaArquivoECF();

    // The control that shows a column of the closing (the "Responsável Legal" options for
    // ECF_CONTADOR_RESP_LEGAL / ECF_PROCURADOR_RESP_LEGAL); null when none does.
    QWidget* ControleDoCampo(const QString& coluna) const;
    // Brings a control into view: the tabs holding it become current, its page scrolls to it, and
    // it takes the focus when it can. The tab-change rules do not run for this.
    void MostraCampo(QWidget* controle);
    // The label columns of these groups' forms get one width, so that their fields line up.
    static void AlinhaRotulos(std::initializer_list<QWidget*> grupos);

    // --- handlers -----------------------------------------------------------------------------
    void edtDataInicialEnter();
    void edtDataInicialExit();
    void B_ImprimirApuracaoClick();
    void PageControl2Change(int indice);

    // --- hooks of the other parts ---------------------------------------------------------------
    std::vector<std::function<void()>> AoAbrirConsultas;          // opening, step "open every query"
    std::vector<std::function<void()>> AoMostrar;                 // end of the opening
    std::vector<std::function<void(bool fechada)>> AoAtivarDesativarCampos;  // end of the locking
    std::vector<std::function<void(int indice)>> AoMudarAba;      // after the tab change's own steps
    std::vector<std::function<void()>> AoGerarConsolidacao;       // after GERANOVOREGISTRO ran
    std::vector<std::function<void()>> AoFechar;                  // the window closes

protected:
    void FormShow() override;
    void FormClose() override;
    // Inside the save's (0) or the deletion's (1) transaction: the books of a changed period form,
    // the dependent rows of a deleted closing.
    void OnCommit(int kind) override;

private:
    void montaCabecalho();
    void montaGerais();
    void montaAssinantes(QWidget* pai);
    void montaParametros(QWidget* pai);
    void montaQuestionario();
    void montaFechamento();
    void montaExtensoes();
    void conecta();
    void abreListas();
    void reabreListasVersao(const QString& versaoECF);
    void mostraVersoes();
    void regraQualificacao(const QVariant& idEscolhido, const char* campoCodigo, QWidget* crc, QWidget* uf,
                           QWidget* validade);
    void regraRTT();
    void gravaArquivo(QLineEdit* caminho, sped::Book livro);
    static void executa(const std::vector<std::function<void()>>& ganchos);

    TF_ApuracaoContabil* m_lista;
    bool m_mudandoAba = false;
    int m_abaAnterior = 0;
    double m_apuracaoExcluida = 0;   // the closing ExcluiApuracao is deleting
};

// The one detail window of the closings list, while it exists.
extern QPointer<TF_ApuracaoContabilDetalhe> F_ApuracaoContabilDetalhe;
