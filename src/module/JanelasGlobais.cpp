#include "JanelasGlobais.h"

#include "TF_Erro.h"
#include "framework/JanelasPesquisa.h"

#include <QEvent>

namespace modulo {

bool FimDeJanela::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::Close || e->type() == QEvent::Hide)
        m_loop->quit();
    return QObject::eventFilter(o, e);
}

void CriaJanelasGlobais(Globais& g)
{
    F_PesquisaGlobal = new TF_PesquisaGlobal();
    F_PesquisaGlobal2 = new TF_PesquisaGlobal2();
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
    F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report();
    g.pesquisaGlobal = F_PesquisaGlobal.data();
    g.pesquisaGlobal2 = F_PesquisaGlobal2.data();
    g.pesquisaGlobal5 = F_PesquisaGlobal5.data();
    g.pesquisaGlobal5Report = F_PesquisaGlobal5Report.data();
    g.erro = new TF_Erro();
}

void InstalaTratadorDeErros(Globais& g)
{
    if (auto* erro = qobject_cast<TF_Erro*>(g.erro.data()))
        erro->Instala();
}

void LiberaJanelasGlobais(Globais& g)
{
    // Each reference is cleared before its object is freed.
    for (QPointer<QWidget>* ref : {&g.pesquisaGlobal, &g.pesquisaGlobal2, &g.pesquisaGlobal5,
                                   &g.pesquisaGlobal5Report, &g.erro}) {
        QWidget* w = ref->data();
        *ref = nullptr;
        delete w;
    }
}

} // namespace modulo
