#pragma once
// The detail window: edits the current row of a list window's dataset, which it borrows for one
// modal session (NovoRegistro / AlteraRegistro / ConsultaRegistro), saves it in one database
// transaction (Grava), deletes it (ExcluiRegistro) and asks before leaving with unsaved changes.
// Enter moves to the next control. With the user's NO_Update restriction the window opens in the
// no-update mode: every button but "&Sair" disabled, grids read-only, nothing asked on leaving.
//
// A descendant binds its controls to the list's data source, puts them into body(), and may
// override FormShow (call the base first), OnCommit and OnCancel. See docs/framework.md.
#include "FormBase.h"

#include "platform/db/Dataset.h"
#include "platform/ui/Dialogs.h"

#include <QPointer>
#include <vector>

class TF_DetailGrid5 : public fw::FormBase {
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QWidget* parent = nullptr);

    // --- operations called by list windows --------------------------------------------------
    void NovoRegistro(db::Dataset& ds);
    void AlteraRegistro(db::Dataset& ds);
    // Deletes the current row; `ask`: confirm first ("Deseja excluir registro?"), else use
    // `answer` (anything but Yes does nothing).
    void ExcluiRegistro(db::Dataset& ds, bool ask, ui::Answer answer = ui::Answer::Yes);
    void ConsultaRegistro(db::Dataset& ds);

    void Novo();
    void Altera();
    // Posts, applies the cached updates, OnCommit(0) and commits; on failure rolls back, puts the
    // record back into edit and raises the error again.
    void Grava();
    // Drops every cached change of the dataset (and the record being edited).
    void Cancela();
    // The control being typed in writes its value and runs its exit check exactly once.
    void ExecutaOnExit();
    // Orders a grid's dataset by the clicked column.
    void CliqueTitulo(ui::DBGrid* grid, const QString& field);

    db::Dataset* MainTable = nullptr;   // borrowed, never owned
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    QWidget* FirstTabField = nullptr;   // gets the focus at show (the first tab stop when unset)
    bool SaveObjectsNow = false;
    int SavedObjectsCount = 0;

    QToolButton* B_Novo;
    QToolButton* B_Grava;
    QToolButton* B_Sair;
    QMenu* PopupMenu1;
    QAction* Novo1;
    QAction* Grava1;
    QAction* Sair1;
    // For descendants' inner grids; the base gives these entries no action.
    QMenu* PopupMenu2;
    QAction* Adiciona1;
    QAction* Modifica1;
    QAction* Exclui1;

protected:
    // Hooks: 0 after a save, 1 after a delete (inside the transaction); after Cancela.
    virtual void OnCommit(int /*kind*/) {}
    virtual void OnCancel() {}

    void FormShow() override;
    bool FormCloseQuery() override;
    void showEvent(QShowEvent* e) override;
    void retranslate() override;

    virtual void B_NovoClick();
    virtual void B_GravaClick();
    virtual void B_SairClick() { close(); }

private:
    void applyTexts();
    void lePermissoes();
    void saveObjects();
    void restoreSavedObjects();
    struct Saved {
        QPointer<QObject> object;
        bool state;
    };
    std::vector<Saved> m_saved;
};
