#pragma once
// Builds the consolidation page (src/consolidation) into the closing detail window's
// pgConsolidacao and ties it to the window: the closing record, its save, the closed state, the
// list's last closing, and the window's opening, locking and consolidation-copy hooks.
#include "consolidation/PaginaConsolidacao.h"

class TF_ApuracaoContabilDetalhe;

namespace closing {

consolidacao::PaginaConsolidacao* MontaAbaConsolidacao(TF_ApuracaoContabilDetalhe& janela);

} // namespace closing
