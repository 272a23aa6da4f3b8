#pragma once
// The "ECD" group of the closing detail window's "Fechamento" tab: the purpose of the book, the
// last generation's user and date, the output file with its picker, "Gerar" and "Exportar", and
// the substitution panel (hash of the replaced book, verification term, reason, term responsible)
// shown only for a substitute book.
//
// "Gerar" checks the closing (closed, a path, the term of a substitute book), opens the generator
// window of the period's layout version with the closing's inputs, then saves the closing and
// stamps the user and the server date in the record. While the group exists it lends the detail
// window to the generator windows (ecd::DetalheApuracao): the closing's company, the progress
// window and GravaArquivoECD.
#include <QDate>
#include <optional>
#include "ecd/TF_ExportacaoECD_90.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DataControls.h"

#include <QFrame>
#include <QObject>
#include <QToolButton>
#include <functional>

class TF_ApuracaoContabilDetalhe;

namespace closing {

class GrupoECD : public QObject, public ecd::DetalheApuracao {
    Q_OBJECT
public:
    explicit GrupoECD(TF_ApuracaoContabilDetalhe& janela);
    ~GrupoECD() override;

    ui::DBRadioGroup* rdgRetificadoraECD;      // ECD_FINALIDADE_ESCRITURACAO: 0 Original, 1 Substituta
    ui::DBText* txtUsuarioECD;                 // USUARIO_ECD
    ui::DBText* txtUltimaDataGeracaoECD;       // ULTIMA_DATA_GERACAO_ECD
    QToolButton* btnCaminhoECD;
    QToolButton* btnGerarECD;
    QToolButton* btnExportarECD;

    QFrame* pnlECDRespTermo;
    ui::DBEdit* edtHashSubstituida;            // ECD_HASH_ESCRITU_SUBSTITUIDA
    ui::DBEdit* edtNomeArquivo;                // ECD_NOME_ARQUIVO_RTF (read-only)
    QToolButton* btnBuscarTermo;
    QToolButton* btnExcluirTermo;
    ui::DBLookupCombo* cmbMotivoSubstituicao;  // CODIGO_MOTIVO_SUBSTITUICAO
    ui::DBLookupCombo* dblkpQualificacaoResponsavelTermo;   // ID_ECD_RESP_TERMO_COD_QUALIF
    ui::DBEdit* edtCPFRespTermo;
    ui::DBEdit* edtNomeRespTermo;
    ui::DBEdit* edtCRCRespTermo;
    ui::DBEdit* edtFoneRespTermo;
    ui::DBEdit* edtEmailRespTermo;
    ui::DBLookupCombo* lkpUFRespTermo;
    ui::DBDateEdit* edtValidadeRespTermo;

    db::Dataset qryMotivoSubstituicao;         // CODIGO_MOTIVO, DESCRICAO
    db::Dataset qryCodQualifRespTermo;         // codes 910 and 920

    // --- handlers -------------------------------------------------------------------------------
    void rdgRetificadoraECDClick();
    void btnCaminhoECDClick();
    void btnBuscarTermoClick();
    void btnExcluirTermoClick();
    void btnGerarECDClick();
    void btnExportarECDClick();

    // The generator windows by layout version: the inputs they take ("I": the closing's key;
    // "A": company, period and path, locked; "B": purpose, type, SCP code and hash, locked;
    // "C": purpose, open) and how one is made (none where this system has no such window).
    struct Gerador {
        QString versao;
        QString janela;
        QString entradas;
        std::function<TF_Print_Form5*()> cria;
    };
    static const std::vector<Gerador>& Geradores();

    // ecd::DetalheApuracao
    double empresaApuracao() const override;
    void mostraMensagem(bool ativa, const QString& tipoArquivo) override;
    void GravaArquivoECD(const QString& arquivo) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void monta();
    void entregaEntradas(TF_Print_Form5& janela, const QString& entradas);
    TF_ApuracaoContabilDetalhe& m_janela;
    // The stamps of the book the generator window stored, while it is open.
    struct Carimbo {
        QString usuario;
        QDate data;
    };
    std::optional<Carimbo> m_carimbo;
};

// The file name a book's save dialog proposes: "<livro>_<year of the start>.txt" ("ECD_2022.txt"),
// "<livro>.txt" without a start date.
QString NomeArquivoLivro(const QString& livro, const QDate& inicio);
// The save dialog of a book's path box ("ECD", "ECF"): proposes the full path already typed when
// its folder exists, else NomeArquivoLivro in the folder last used (else the documents folder), and
// remembers the folder of the file chosen. Empty when cancelled.
QString EscolheArquivoLivro(const QString& livro, const QDate& inicio, const QString& atual);

// Builds the group into the detail window's grbECD (from montaExtensoes).
GrupoECD* MontaGrupoECD(TF_ApuracaoContabilDetalhe& janela);

} // namespace closing
