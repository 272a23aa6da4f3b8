#pragma once
// A small list / detail pair on a table of its own, built on the base windows the way the closing
// windows are, and the helpers the framework tests share.
#include "support/TestDb.h"

#include "framework/TF_DetailGrid5.h"
#include "framework/TF_EntryGrid5.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/hostdb/Session.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QVBoxLayout>

namespace fwtest {

// Records what reached the exception handler (the error window's place).
struct ErrorLog {
    QStringList errors;
    ErrorLog()
    {
        ui::ExceptionHandler::install(
            [this](QObject*, const std::exception& e) { errors << db::exceptionText(e); });
    }
    ~ErrorLog() { ui::ExceptionHandler::install(nullptr); }
};

inline void createTable(db::Connection& c)
{
    c.exec("CREATE TABLE T_REG (ID INTEGER PRIMARY KEY, NOME VARCHAR(30) NOT NULL, VALOR NUMERIC(18,2), "
           "DATA DATE, OBS VARCHAR(200))");
    c.exec("INSERT INTO T_REG VALUES (1, 'Beta', 20.5, '2021-03-01', NULL)");
    c.exec("INSERT INTO T_REG VALUES (2, 'Alfa', 10, '2020-01-15', 'obs')");
    c.exec("INSERT INTO T_REG VALUES (3, 'Gama', NULL, NULL, NULL)");
}

inline QStringList stored(const QString& where = {})
{
    QStringList out;
    db::Query q("SELECT ID, NOME FROM T_REG " + where + " ORDER BY ID");
    q.exec();
    while (q.next())
        out << q.value(0).toString() + ":" + q.value(1).toString();
    return out;
}

class RegDetalhe : public TF_DetailGrid5 {
public:
    explicit RegDetalhe(ui::DataSource* ds)
    {
        setObjectName("F_RegDetalhe");
        edtNome = new ui::DBEdit(body());
        edtNome->setObjectName("edtNome");
        edtNome->bind(ds, "NOME");
        edtValor = new ui::DBEdit(body());
        edtValor->setObjectName("edtValor");
        edtValor->bind(ds, "VALOR");
        edtData = new ui::DBDateEdit(body());
        edtData->setObjectName("edtData");
        edtData->bind(ds, "DATA");
        memo = new ui::DBMemo(body());
        memo->setObjectName("memo");
        memo->bind(ds, "OBS");
        grid = new ui::DBGrid(body());
        grid->setObjectName("grid");
        grid->setDataSource(ds);
        for (QWidget* w : std::initializer_list<QWidget*>{edtNome, edtValor, edtData, memo, grid})
            bodyLayout()->addWidget(w);
        edtNome->onExit = [this] { ++nomeExits; };
    }
    ui::DBEdit* edtNome;
    ui::DBEdit* edtValor;
    ui::DBDateEdit* edtData;
    ui::DBMemo* memo;
    ui::DBGrid* grid;
    int nomeExits = 0;
    QList<int> commits;
    int cancels = 0;
    int shows = 0;

protected:
    void OnCommit(int kind) override { commits << kind; }
    void OnCancel() override { ++cancels; }
    void FormShow() override
    {
        TF_DetailGrid5::FormShow();
        ++shows;
    }
};

class RegLista : public TF_EntryGrid5 {
public:
    RegLista() : detalhe(&DS_MainTable)
    {
        setObjectName("F_RegLista");
        setWindowTitle("Registros");
        MainTable.setSql("SELECT ID, NOME, VALOR, DATA, OBS FROM T_REG\n/* Clausula WHERE */\n"
                         "/* Clausula ORDER BY */\nORDER BY ID");
        MainTable.setUpdateSql({"INSERT INTO T_REG (ID, NOME, VALOR, DATA, OBS) VALUES (:ID, :NOME, :VALOR, :DATA, :OBS)",
                                "UPDATE T_REG SET NOME = :NOME, VALOR = :VALOR, DATA = :DATA, OBS = :OBS "
                                "WHERE ID = :OLD_ID",
                                "DELETE FROM T_REG WHERE ID = :OLD_ID"});
        MainTable.afterInsert.add([](db::Dataset& d) {
            d.setValue("ID", db::Query::scalar("SELECT COALESCE(MAX(ID), 0) + 1 FROM T_REG").toInt());
        });
        MainTable.beforePost.add([](db::Dataset& d) {
            if (d.field("NOME").asString() == "RECUSA") {
                ui::Dialogs::error("Nome recusado.", ui::Answer::Ok, "Apuração Contábil");
                throw db::Abort();
            }
        });
        Grid = new ui::DBGrid(body());
        Grid->setObjectName("Grid");
        Grid->setDataSource(&DS_MainTable);
        Grid->addColumn("ID", "Código", 60);
        Grid->addColumn("NOME", "Nome", 160);
        Grid->addColumn("VALOR", "Valor", 80);
        bodyLayout()->addWidget(Grid);
        ui::connectGuarded(Grid, &ui::DBGrid::titleClicked, this, [this](const QString& f) { CliqueTitulo(f); });
    }
    RegDetalhe detalhe;

protected:
    void B_NovoClick() override { detalhe.NovoRegistro(MainTable); }
    void B_AlteraClick() override { detalhe.AlteraRegistro(MainTable); }
    void B_ExcluiClick() override { detalhe.ExcluiRegistro(MainTable, true); }
};

inline void activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    (void)QTest::qWaitForWindowActive(w);
}

// Types into a data-bound edit as the user does: focus, replace the text.
inline void typeInto(QLineEdit* e, const QString& text)
{
    e->setFocus(Qt::MouseFocusReason);
    e->selectAll();
    QTest::keyClicks(e, text);
}

inline void grantPermissions(bool noInsert, bool noUpdate, bool noDelete)
{
    hostdb::grantUser(hostdb::sessionUser(), true, {}, noInsert, noUpdate, noDelete);
}

} // namespace fwtest
