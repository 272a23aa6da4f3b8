#pragma once
// Builds the "IRPJ e CSLL" tab (src/lalur) into the closing detail window's TbS_IRPJ_CSLL page and
// hooks it into the window's opening, locking and change of tab.
namespace lalur {
class AbaIRPJCSLL;
}
class TF_ApuracaoContabilDetalhe;

namespace closing {

lalur::AbaIRPJCSLL* MontaAbaIRPJCSLL(TF_ApuracaoContabilDetalhe& janela);

} // namespace closing
