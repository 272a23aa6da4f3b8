#pragma once
// The "ECF" group of the closing detail window's "Fechamento" tab: the purpose option (not stored),
// the output file with its picker, the last generation's date and user, the justification of the
// ECF x ECD difference (never locked), "Gerar" and "Exportar".
//
// "Gerar" runs the closing's ECF action (ecf::AcaoEcf): checks, the closing saved first, the
// progress window, the generator of the period's layout, the stored copy; then the record takes the
// stamps and is saved.
#include "platform/ui/DataControls.h"

#include <QButtonGroup>
#include <QObject>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

namespace ecf { class TF_ExportacaoECF_9; }

class TF_ApuracaoContabilDetalhe;

namespace closing {

class GrupoECF : public QObject {
    Q_OBJECT
public:
    explicit GrupoECF(TF_ApuracaoContabilDetalhe& janela);

    QGroupBox* rdgRetificadoraECF;            // "ECF Original" (chosen), "ECF Retificadora", ...
    QButtonGroup* opcoesRetificadoraECF;
    ui::DBText* txtUltimaDataGeracaoECF;      // ULTIMA_DATA_GERACAO_ECF
    ui::DBText* txtUsuarioECF;                // USUARIO_ECF
    ui::DBEdit* edtJustificativaECFDiferenca; // ECF_JUSTITICATIVA_DIFERENCA
    QToolButton* btnCaminhoECF;
    QToolButton* btnGerarECF;
    QToolButton* btnExportarECF;

    void btnCaminhoECFClick();
    void btnGerarECFClick();
    void btnExportarECFClick();

    // The generator classes by layout version ("0001": TF_ExportacaoECF, ..., "0009":
    // TF_ExportacaoECF_9) and how one is made. Which layouts are generated is the layout
    // registry's to say.
    struct Gerador {
        QString versao;
        QString classe;
        std::function<std::unique_ptr<ecf::TF_ExportacaoECF_9>()> cria;
    };
    static const std::vector<Gerador>& Geradores();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void monta();
    TF_ApuracaoContabilDetalhe& m_janela;
};

GrupoECF* MontaGrupoECF(TF_ApuracaoContabilDetalhe& janela);


} // namespace closing
