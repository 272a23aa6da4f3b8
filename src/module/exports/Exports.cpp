// The three C exports of libapuracao_contabil.so. The host loads the library, calls DBSync with a
// pointer to its open QSqlDatabase as the second argument, then Ex_F_ApuracaoContabil as often as
// the user opens the function, and LibExit before unloading. No exception leaves these functions.
#include "module/Modulo.h"
#include "platform/db/Error.h"

#include <QSqlDatabase>
#include <cstdio>
#include <exception>

#define APURACAO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void reportaAoHospedeiro(const char* rotina, const QString& texto)
{
    std::fprintf(stderr, "%s: %s\n", rotina, texto.toLocal8Bit().constData());
}

template <typename F>
void protegido(const char* rotina, F&& f)
{
    try {
        f();
    } catch (const db::Abort&) {
    } catch (const std::exception& e) {
        reportaAoHospedeiro(rotina, db::exceptionText(e));
    } catch (...) {
        reportaAoHospedeiro(rotina, "erro desconhecido");
    }
}

// Runs when the library is loaded.
__attribute__((constructor)) void aoCarregar()
{
    protegido("load", [] { modulo::Inicializa(); });
}

} // namespace

APURACAO_EXPORT void DBSync(void*, void* handle, void*)
{
    protegido("DBSync", [&] { modulo::DBSync(static_cast<const QSqlDatabase*>(handle)); });
}

APURACAO_EXPORT void Ex_F_ApuracaoContabil(void*, bool modal)
{
    protegido("Ex_F_ApuracaoContabil", [&] { modulo::AbreApuracaoContabil(modal); });
}

APURACAO_EXPORT void LibExit()
{
    protegido("LibExit", [] { modulo::LibExit(); });
}
