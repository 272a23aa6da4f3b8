#include "Modulo.h"

#include "DataModule.h"
#include "JanelasGlobais.h"
#include "platform/db/Error.h"
#include "platform/hostdb/SharedRoutines.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLocale>
#include <QSqlDatabase>

namespace modulo {

Globais& globais()
{
    static Globais g;
    return g;
}

Relogios& relogios()
{
    static Relogios r{[] { return DataServidor(); }, [] { return QDateTime::currentDateTime(); }};
    return r;
}

bool RelogiosDivergem(const QDateTime& servidor, const QDateTime& local)
{
    const qint64 limite = 3LL * 3600 * 1000;
    // Both as local wall-clock times.
    const QDateTime s(servidor.date(), servidor.time());
    const QDateTime l(local.date(), local.time());
    return s.addMSecs(-limite) > l || s.addMSecs(limite) < l;
}

void Inicializa()
{
    Globais& g = globais();
    if (g.inicializado || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    CriaJanelasGlobais(g);
    g.dataModule = new TDataModule_Library();
    // Dates the module turns into text without a mask follow dd/mm/yyyy.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    g.inicializado = true;
}

void DBSync(const QSqlDatabase* host)
{
    Inicializa();
    Globais& g = globais();
    if (!g.dataModule)
        throw db::Error("O módulo precisa de uma aplicação de janelas ativa.");
    InstalaTratadorDeErros(g);
    g.conectado = false;
    if (!host)
        throw db::Error("A conexão do programa hospedeiro não foi informada.");
    g.dataModule->Sync(*host);
    g.conectado = true;
}

void AbreApuracaoContabil(bool modal)
{
    Globais& g = globais();
    if (!g.conectado)
        throw db::Error("A conexão \"Data_Base\" não está disponível: chame DBSync antes.");
    QWidget* janela = CriaJanelaApuracaoContabil();
    if (!janela)
        return;
    g.apuracaoContabil = janela;
    if (!modal) {
        janela->show();
        return;
    }
    // The modal opening is refused when the server's clock is far from the workstation's.
    if (RelogiosDivergem(relogios().servidor(), relogios().local())) {
        ui::Dialogs::warning("Data/hora do servidor é muito diferente do computador local.");
        delete janela;
        return;
    }
    if (auto* d = qobject_cast<QDialog*>(janela)) {
        d->exec();
    } else {
        QEventLoop loop;
        janela->setAttribute(Qt::WA_DeleteOnClose, false);
        janela->setWindowModality(Qt::ApplicationModal);
        QObject::connect(janela, &QObject::destroyed, &loop, &QEventLoop::quit);
        janela->installEventFilter(new FimDeJanela(&loop, janela));
        janela->show();
        loop.exec();
    }
    delete janela;
}

void LibExit()
{
    Globais& g = globais();
    if (g.apuracaoContabil)
        delete g.apuracaoContabil.data();
    LiberaJanelasGlobais(g);
    if (g.dataModule) {
        TDataModule_Library* dm = g.dataModule;
        g.dataModule = nullptr;
        dm->Release();
        delete dm;
    }
    g.inicializado = false;
    g.conectado = false;
}

} // namespace modulo
