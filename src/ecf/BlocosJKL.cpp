// ECF blocks J, K and L: chart of accounts, balances and statements.
#include "TF_ExportacaoECF_9.h"

#include "platform/db/Query.h"

namespace ecf {

void TF_ExportacaoECF_9::blocoJ()
{
    escreve({"J001", 1}, "J001");
    m_cont.fechaBloco("J990", *m_arq);
}

void TF_ExportacaoECF_9::blocoK()
{
    escreve({"K001", 0}, "K001");
    m_cont.fechaBloco("K990", *m_arq);
}

void TF_ExportacaoECF_9::blocoL()
{
    escreve({"L001", 1}, "L001");
    m_cont.fechaBloco("L990", *m_arq);
}

} // namespace ecf
