#pragma once
// The list window: the rows of one dataset (MainTable, cached updates, written through its update
// object by the detail window), the buttons "&Novo", "&Altera", "&Exclui", "&Localiza", "&Filtro",
// "&Imprime", "&Sair" with their menu entries and shortcuts, the user's permissions and the saved
// filter criteria.
//
// A descendant sets MainTable's SQL and update statements, hooks its events, puts its grid into
// body() and assigns `Grid`, and overrides B_NovoClick / B_AlteraClick / B_ExcluiClick to call its
// detail window (TF_DetailGrid5::NovoRegistro(MainTable), ...). See docs/framework.md.
#include "FormBase.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DBGrid.h"

#include <QPointer>

class TF_FiltroGlobal2;

class TF_EntryGrid5 : public fw::FormBase {
    Q_OBJECT
public:
    explicit TF_EntryGrid5(QWidget* parent = nullptr);
    ~TF_EntryGrid5() override;

    db::Dataset MainTable;              // cached updates on "Data_Base"
    ui::DataSource DS_MainTable;        // what detail windows bind their controls to
    db::Dataset Q_Criterio_Filtro2;     // saved filter criteria (CONECTOR, CAMPO, OPERADOR, VALOR1, VALOR2)
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    ui::DBGrid* Grid = nullptr;         // the grid the listing copies (assigned by the descendant)
    QPointer<TF_FiltroGlobal2> F_FiltroGlobal2;   // while the filter window is open

    QToolButton* B_Novo;
    QToolButton* B_Altera;
    QToolButton* B_Exclui;
    QToolButton* B_Localiza;
    QToolButton* B_Pesquisa_Principal;
    QToolButton* B_Filtro;
    QToolButton* B_Print;
    QToolButton* B_Sair;
    QMenu* PopupMenu1;
    QAction* Novo1;
    QAction* Altera1;
    QAction* Exclui1;
    QAction* Filtro1;
    QAction* Imprime1;
    QAction* Sair1;

    // Enables the buttons by the permissions and the number of rows.
    void Ativa_Desativa_Botoes();
    // Orders MainTable by a column (title click of a plain grid).
    void CliqueTitulo(const QString& field);
    // Orders a toolkit grid's dataset: descending when that column is shown ascending, else
    // ascending.
    void CliqueTituloCxGrid(ui::DBGrid* grid, const QString& field);
    // Reads the permissions into NO_Insert / NO_Update / NO_Delete.
    void LePermissoes();

protected:
    void FormShow() override;
    void FormClose() override;
    void retranslate() override;

    virtual void B_NovoClick() {}
    virtual void B_AlteraClick() {}
    virtual void B_ExcluiClick() {}
    virtual void B_LocalizaClick() { removeFocus(); }
    virtual void B_Pesquisa_PrincipalClick() {}
    virtual void B_FiltroClick();
    virtual void B_PrintClick();
    virtual void B_SairClick() { close(); }

private:
    void applyTexts();
};
