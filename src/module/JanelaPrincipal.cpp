#include "Modulo.h"

#include "closing/TF_ApuracaoContabil.h"

namespace modulo {

// The closings list window; it creates its detail window when it is shown.
QWidget* CriaJanelaApuracaoContabil()
{
    return new TF_ApuracaoContabil();
}

} // namespace modulo
