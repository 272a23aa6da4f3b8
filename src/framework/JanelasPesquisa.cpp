/*
 * Holds the shared search windows in QPointers, which read null once a window is deleted, so
 * PesquisaGlobal5 can recreate its own.
 */
#include "JanelasPesquisa.h"

QPointer<TF_PesquisaGlobal> F_PesquisaGlobal;
QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;
QPointer<TF_PesquisaGlobal5> F_PesquisaGlobal5;
QPointer<TF_PesquisaGlobal5Report> F_PesquisaGlobal5Report;

TF_PesquisaGlobal5* PesquisaGlobal5()
{
    if (!F_PesquisaGlobal5)
        F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
    return F_PesquisaGlobal5;
}
