// Where the other parts of the module build their controls into the closing detail window: the
// consolidation page, the extemporaneous entries, the IRPJ and CSLL tab (LALUR, LACS, L210) and
// the ECD and ECF groups of "Fechamento". Each adds one call here, e.g.
//     MontaGrupoECD(*this);   // fills grbECD, hooks AoMostrar / AoAtivarDesativarCampos
// and keeps its code in its own files.
#include "TF_ApuracaoContabilDetalhe.h"

#include "AbaConsolidacao.h"
#include "GrupoECD.h"
#include "GrupoECF.h"
#include "LancamentosExtemporaneos.h"

void TF_ApuracaoContabilDetalhe::montaExtensoes()
{
    closing::MontaGrupoECD(*this);
    closing::MontaGrupoECF(*this);
    closing::MontaAbaConsolidacao(*this);
    closing::MontaLancamentosExtemporaneos(*this);
}
