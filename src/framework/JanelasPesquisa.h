#pragma once
// The module-wide search windows, created when the module is loaded and freed by LibExit. Windows
// reach them here; a window used without the module (a test) gets one created on first use.
#include "framework/TF_PesquisaGlobal5.h"

#include <QPointer>

extern QPointer<TF_PesquisaGlobal> F_PesquisaGlobal;
extern QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;
extern QPointer<TF_PesquisaGlobal5> F_PesquisaGlobal5;
extern QPointer<TF_PesquisaGlobal5Report> F_PesquisaGlobal5Report;

// The module-wide TF_PesquisaGlobal5, created when missing.
TF_PesquisaGlobal5* PesquisaGlobal5();
