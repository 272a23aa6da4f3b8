#pragma once
// The closings list ("Apuração Contábil"), the module's main window: the company list of the
// permitted head offices, the closings of the chosen company in MainTable (whose current row is
// the current closing of the whole module), and the one detail window, created when the list is
// shown, in which closings are created and changed.
#include "closing/RegistroApuracao.h"
#include "framework/TF_EntryGrid5.h"

#include <QLabel>
#include <QPointer>
#include <memory>

class TF_ApuracaoContabilDetalhe;

class TF_ApuracaoContabil : public TF_EntryGrid5, public closing::AmbienteApuracao {
    Q_OBJECT
public:
    explicit TF_ApuracaoContabil(QWidget* parent = nullptr);
    ~TF_ApuracaoContabil() override;

    // Edit masks of person and company tax numbers (the host's configuration).
    QString MASK_CPF;
    QString MASK_CNPJ;
    // Key of the company's latest closing found when a new closing was created, else 0.
    double v_ultima_apuracao = 0;

    // Company list and its lookup.
    db::Dataset Q_Empresa;
    ui::DataSource DS_Empresa;
    QLabel* lblEmpresa;
    ui::DBLookupCombo* DBLookupComboBoxEmpresa;
    // The chosen company: code (0 when none), "(09) name" and tax number as shown.
    double CodigoEmpresa() const;
    QString RazaoSocialEmpresa() const;
    QString CgcEmpresa() const;
    // Chooses a company of the list (the closings follow it); false when it is not in the list.
    bool SelecionaEmpresa(int codigoEmpresa);

    ui::DBGrid* cxGridApuracaoContabil;
    QWidget* pnlRodape;
    QToolButton* btnExportaExcel;
    QAction* Localizar1;

    // The detail window (created when the list is shown).
    TF_ApuracaoContabilDetalhe* Detalhe() const { return m_detalhe; }
    // Rebuilds the detail window's CSLL question for the start year of the current closing.
    void PreparaPerguntaCSLL();

    // closing::AmbienteApuracao: what the closing's rules read from the windows.
    double empresaSelecionada() override { return CodigoEmpresa(); }
    bool contadorResponsavelLegal(db::Dataset& r) override;
    bool procuradorResponsavelLegal(db::Dataset& r) override;
    QString legendaPJHabilitada() override;
    void focaEstimativaMensal() override;
    void focaDataInicial() override;
    void focaCampo(const QString& coluna) override;

protected:
    void FormShow() override;
    void retranslate() override;
    void closeEvent(QCloseEvent* e) override;
    void B_NovoClick() override;
    void B_AlteraClick() override;
    void B_ExcluiClick() override;
    void B_LocalizaClick() override;
    void btnExportaExcelClick();

private:
    void selecionaEmpresaDaSessao();
    void applyTexts();
    bool detalheAberto() const;

    std::unique_ptr<closing::RegistroApuracao> m_regras;
    TF_ApuracaoContabilDetalhe* m_detalhe = nullptr;
};

// The closings list while it exists.
extern QPointer<TF_ApuracaoContabil> F_ApuracaoContabil;
