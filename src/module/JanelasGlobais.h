#pragma once
// The module-wide windows: the four search windows and the error window.
#include "Modulo.h"

#include <QEventLoop>
#include <QObject>

namespace modulo {

void CriaJanelasGlobais(Globais& g);
void InstalaTratadorDeErros(Globais& g);
void LiberaJanelasGlobais(Globais& g);

// Ends a local event loop when the watched window closes or hides.
class FimDeJanela : public QObject {
public:
    FimDeJanela(QEventLoop* loop, QObject* parent) : QObject(parent), m_loop(loop) {}
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QEventLoop* m_loop;
};

} // namespace modulo
