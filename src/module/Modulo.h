#pragma once
// The module's life: what loading creates, what DBSync adopts, how the main window opens, what
// LibExit frees. The C exports in exports/ are thin wrappers around these functions.
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class QSqlDatabase;
class TDataModule_Library;

namespace modulo {

// Module-wide objects, created at load (or at the first DBSync when the host had no application
// object yet) and freed by LibExit.
struct Globais {
    QPointer<QWidget> pesquisaGlobal;
    QPointer<QWidget> pesquisaGlobal2;
    QPointer<QWidget> pesquisaGlobal5;
    QPointer<QWidget> pesquisaGlobal5Report;
    QPointer<QWidget> erro;
    TDataModule_Library* dataModule = nullptr;
    QPointer<QWidget> apuracaoContabil;   // TF_ApuracaoContabil while it exists
    bool inicializado = false;
    bool conectado = false;
};
Globais& globais();

void Inicializa();
void DBSync(const QSqlDatabase* host);
void AbreApuracaoContabil(bool modal);
void LibExit();

// Clocks of the modal opening's check (replaceable by tests).
struct Relogios {
    std::function<QDateTime()> servidor;
    std::function<QDateTime()> local;
};
Relogios& relogios();
// True when the two clocks differ by more than three hours.
bool RelogiosDivergem(const QDateTime& servidor, const QDateTime& local);

// Creates the closings list window (TF_ApuracaoContabil).
QWidget* CriaJanelaApuracaoContabil();

} // namespace modulo
