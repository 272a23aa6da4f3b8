#include "AbaConsolidacao.h"

#include "closing/TF_ApuracaoContabil.h"
#include "closing/TF_ApuracaoContabilDetalhe.h"
#include "consolidation/TF_ApuracaoContabilEmpresaConsolidada.h"
#include "consolidation/TF_ApuracaoContabilPlanoContasConsolidado.h"

namespace closing {

namespace {

class JanelaDetalhe : public QObject, public consolidacao::JanelaApuracao {
public:
    explicit JanelaDetalhe(TF_ApuracaoContabilDetalhe& j) : QObject(&j), m_j(j) {}
    db::Dataset& registro() override { return m_j.Registro(); }
    ui::DataSource* fonteRegistro() override { return &m_j.Lista()->DS_MainTable; }
    void grava() override { m_j.Grava(); }
    bool fechada() override { return m_j.apFechada; }
    bool somenteConsulta() override { return m_j.NO_Update && m_j.Registro().state() != db::DataState::Insert; }
    double ultimaApuracao() override { return m_j.Lista()->v_ultima_apuracao; }

private:
    TF_ApuracaoContabilDetalhe& m_j;
};

} // namespace

consolidacao::PaginaConsolidacao* MontaAbaConsolidacao(TF_ApuracaoContabilDetalhe& janela)
{
    auto* ponte = new JanelaDetalhe(janela);
    auto* pagina = new consolidacao::PaginaConsolidacao(janela.pgConsolidacao, *ponte, &janela);
    janela.F_ApuracaoContabilEmpresaConsolidada = pagina->F_ApuracaoContabilEmpresaConsolidada;
    janela.F_ApuracaoContabilPlanoContasConsolidado = pagina->F_ApuracaoContabilPlanoContasConsolidado;
    janela.AoMostrar.push_back([pagina] { pagina->PreparaAbertura(); });
    janela.AoAtivarDesativarCampos.push_back([pagina](bool) { pagina->AtivaBotoes(); });
    janela.AoGerarConsolidacao.push_back([pagina] { pagina->AposGerarConsolidacao(); });
    return pagina;
}

} // namespace closing
