#include "Modulo.h"

namespace modulo {

// The closings list window arrives with the closings; until then nothing opens.
QWidget* CriaJanelaApuracaoContabil()
{
    return nullptr;
}

} // namespace modulo
