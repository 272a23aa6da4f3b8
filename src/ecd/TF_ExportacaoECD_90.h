#pragma once
// The ECD generator window of layout 9.00 ("Escrituração Contábil Digital Versão 9.0 - Nova
// Versão"). The user picks the company, the period, the branches ("Filial", one code per line),
// the order number, where to save and the natures of the auxiliary books, and presses
// "&Gerar Arquivo": the window runs the layout 9.00 generator (EcdGenerator90.h) with the
// progress window shown and repainted, under the report base's guard (a second press while a run
// goes on does nothing).
//
// Opened by the closing detail window ("Gerar" of the "ECD" group), the window serves that closing:
// the company of the closing current in the closings list, the path as the full file name, the
// detail window's progress window, and its GravaArquivoECD at the end. The closing side lends
// these through ecd::DetalheApuracao (this library does not see the closing windows). Opened on
// its own, "Salvar em" is a folder and the file is ECD.txt in it.
#include "EcdGenerator90.h"
#include "framework/TF_Print_Form5.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DataControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <array>

namespace ecd {

// What the closing detail window lends the generator windows while it exists.
class DetalheApuracao {
public:
    virtual ~DetalheApuracao() = default;
    // Company of the closing current in the closings list.
    virtual double empresaApuracao() const = 0;
    // The detail window's progress window ("Gerando arquivo " + tipoArquivo).
    virtual void mostraMensagem(bool ativa, const QString& tipoArquivo) = 0;
    // Stores the complete book (a file of this run, before it takes the output's name) in the
    // closing and stamps the closing, in one transaction; db::Error leaves both as they were.
    virtual void GravaArquivoECD(const QString& arquivo) = 0;
};

// The detail window in use (null when there is none); the closing side sets and clears it.
DetalheApuracao* detalheApuracao();
void setDetalheApuracao(DetalheApuracao* d);

// The progress window of a generator opened without the detail window.
class JanelaProgresso : public QWidget {
    Q_OBJECT
public:
    explicit JanelaProgresso(QWidget* parent = nullptr);
    QLabel* lblMensagem;
    QLabel* lblMensagem2;
    void mostraMensagem(bool ativa, const QString& tipoArquivo);
};

} // namespace ecd

class TF_ExportacaoECD_90 : public TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_ExportacaoECD_90(QWidget* parent = nullptr);
    ~TF_ExportacaoECD_90() override;

    double vIdApuracaoContabil = 0;   // the closing's ID_APURACAO_CONTABIL; 0 after creation
    double empresa = 0;               // company the branch list was last filled for
    bool gerado = false;              // a book was generated (and stored) by this window

    db::Dataset Q_Empresa;            // CODIGO_EMPRESA, RAZAO_SOCIAL, EMPRESA, CGC, ..., FORMA_ESCRITURACAO_SPED
    ui::DBLookupCombo* DBLookupComboBox1;
    ui::DBDateEdit* cxDateEdit1;
    ui::DBDateEdit* cxDateEdit2;
    QPlainTextEdit* MemoFilial;
    QToolButton* b_filial;
    QLineEdit* Edit2;                 // "Ordem"
    QLineEdit* EditCaminho;           // "Salvar em"
    QToolButton* SpeedButton2;
    QGroupBox* GroupBox1;             // "Natureza do Livro"
    QLabel* lblNaturezas;             // why boxes are greyed: the company's bookkeeping form
    std::array<QCheckBox*, 12> CheckBoxes{};   // CheckBox1 .. CheckBox12
    QCheckBox* CheckBox(int n) const { return CheckBoxes.at(size_t(n - 1)); }
    ui::DBRadioGroup* rdgFinalidade;
    QComboBox* CB_IndicadorTipoECD;
    QLineEdit* EdCodigoSCP;
    QLineEdit* edtHash;               // hidden
    QPlainTextEdit* Memo1;            // hidden

    // The company's bookkeeping form (FORMA_ESCRITURACAO_SPED of the selected company).
    QString FormaEscrituracao() const;
    double CodigoEmpresa() const;

    // --- handlers -------------------------------------------------------------------------------
    // Close-up / exit of the company list: branch list, natures, locking.
    void DBLookupComboBox1CloseUp();
    // The natures follow the company's bookkeeping form (also the key-up handler).
    void AtivaNaturezas();
    // What lblNaturezas says for a bookkeeping form (G, R, B, A, Z or none).
    static QString MotivoNaturezas(const QString& forma);
    // The first branch code the list holds twice ("03" and "3" count as one); empty when none.
    QString FilialRepetida() const;
    void b_filialClick();
    void SpeedButton2Click();
    void rdgFinalidadeClick();
    void CB_IndicadorTipoECDCloseUp();
    void B_VisualizaClick() override;

protected:
    void FormShow() override;
    void retranslate() override;
    bool eventFilter(QObject* o, QEvent* e) override;

    // ---- what the windows of the earlier layouts change (TF_ExportacaoECD_Anteriores.h) ----
    // The layout the window writes ("9.00").
    virtual QString Leiaute() const { return QStringLiteral("9.00"); }
    virtual QString Titulo() const;
    // The progress window's text after "Gerando arquivo ".
    virtual QString TipoArquivo() const { return QStringLiteral("ECD"); }
    // The window's own inputs of the generation.
    virtual void preencheEntradas(ecd::EcdInput&) const {}
    void selecionaEmpresa(const QVariant& codigo);
    void applyTexts();

private:
    void monta();
    void mostraMensagem(bool ativa);
    void focaErro(const QString& mensagem);
    QString arquivoFinal() const;

    QPointer<ecd::JanelaProgresso> m_progresso;   // own progress window (no detail window)
    std::array<QLabel*, 10> m_legendas{};
};
