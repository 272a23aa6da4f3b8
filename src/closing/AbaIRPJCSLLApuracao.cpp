#include "AbaIRPJCSLLApuracao.h"

#include "TF_ApuracaoContabilDetalhe.h"
#include "lalur/AbaIRPJCSLL.h"

namespace closing {

namespace {

// The closing window as the tab sees it.
class JanelaIRPJCSLL : public QObject, public lalur::JanelaApuracao {
public:
    explicit JanelaIRPJCSLL(TF_ApuracaoContabilDetalhe& janela) : QObject(&janela), m_janela(janela) {}
    db::Dataset& Registro() override { return m_janela.Registro(); }
    bool Fechada() override { return m_janela.apFechada; }
    void GravaPendentes() override
    {
        db::Dataset& t = m_janela.Registro();
        if (!t.isEditing() || m_janela.NO_Update)
            return;
        m_janela.ExecutaOnExit();
        m_janela.Grava();
        if (!t.isEditing())
            t.edit();
    }

private:
    TF_ApuracaoContabilDetalhe& m_janela;
};

} // namespace

lalur::AbaIRPJCSLL* MontaAbaIRPJCSLL(TF_ApuracaoContabilDetalhe& janela)
{
    auto* ponte = new JanelaIRPJCSLL(janela);
    auto* aba = new lalur::AbaIRPJCSLL(janela.TbS_IRPJ_CSLL, *ponte);
    janela.AoMostrar.push_back([aba] { aba->Prepara(); });
    janela.AoAtivarDesativarCampos.push_back([aba](bool fechada) { aba->AtivaDesativa(fechada); });
    janela.AoMudarAba.push_back([aba](int indice) {
        if (indice == TF_ApuracaoContabilDetalhe::IdxIRPJCSLL)
            aba->AbaDaJanelaMudou(true);
    });
    return aba;
}

} // namespace closing
