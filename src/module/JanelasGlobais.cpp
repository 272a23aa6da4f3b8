#include "JanelasGlobais.h"

#include <QEvent>

namespace modulo {

bool FimDeJanela::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::Close || e->type() == QEvent::Hide)
        m_loop->quit();
    return QObject::eventFilter(o, e);
}

void CriaJanelasGlobais(Globais&)
{
}

void InstalaTratadorDeErros(Globais&)
{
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
