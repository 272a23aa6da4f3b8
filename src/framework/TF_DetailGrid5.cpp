/*
 * Runs the window that inserts, edits, views or deletes one record of a list window's dataset.
 * Each entry operation points MainTable at the dataset, and all but the deletion show the window
 * modally. Grava and ExcluiRegistro work inside a transaction in the order applyUpdates, OnCommit,
 * commit, commitUpdates, and undo on failure before rethrowing. On leaving, FormCloseQuery offers
 * to save pending changes. When updating is not allowed, the controls are locked on showing, and
 * their saved states are restored before the next insertion or edit.
 */
#include "TF_DetailGrid5.h"

#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QMenu>
#include <QShowEvent>

TF_DetailGrid5::TF_DetailGrid5(QWidget* parent) : fw::FormBase(parent)
{
    setObjectName("F_DetailGrid5");
    setKeyPreview(true);
    B_Novo = addToolButton("B_Novo");
    B_Grava = addToolButton("B_Grava");
    B_Sair = addToolButton("B_Sair");
    markClosingButton(B_Sair);

    PopupMenu1 = addPopupMenu("PopupMenu1");
    Novo1 = addMenuEntry(PopupMenu1, "Novo1", QKeySequence(Qt::Key_Insert), B_Novo);
    Grava1 = addMenuEntry(PopupMenu1, "Grava1", QKeySequence(Qt::CTRL | Qt::Key_S), B_Grava);
    Sair1 = addMenuEntry(PopupMenu1, "Sair1", QKeySequence(Qt::Key_Escape), B_Sair);

    // No shortcuts of their own: a descendant gives them to its grid when it uses them.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    Adiciona1 = addMenuEntry(PopupMenu2, "Adiciona1", {});
    Modifica1 = addMenuEntry(PopupMenu2, "Modifica1", {});
    Exclui1 = addMenuEntry(PopupMenu2, "Exclui1", {});

    onClick(B_Novo, [this] { B_NovoClick(); });
    onClick(B_Grava, [this] { B_GravaClick(); });
    onClick(B_Sair, [this] { B_SairClick(); });
    applyTexts();
}

void TF_DetailGrid5::applyTexts()
{
    B_Novo->setText(tr("&Novo"));
    B_Novo->setToolTip(tr("Gravar e inserir um registro"));
    B_Grava->setText(tr("&Grava"));
    B_Grava->setToolTip(tr("Gravar e fechar a tela"));
    B_Sair->setText(tr("&Sair"));
    B_Sair->setToolTip(tr("Fechar a janela"));
    Novo1->setText(tr("&Novo"));
    Grava1->setText(tr("&Grava"));
    Sair1->setText(tr("&Sair"));
    Adiciona1->setText(tr("&Adiciona"));
    Adiciona1->setShortcut(QKeySequence(Qt::Key_Insert));
    Modifica1->setText(tr("&Modifica"));
    Modifica1->setShortcut(QKeySequence(Qt::Key_Return));
    Exclui1->setText(tr("&Exclui"));
    Exclui1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // With this context a shortcut works only from a widget the action was added to. Window-wide,
    // Insert here would clash with the one of Novo1.
    for (QAction* a : {Adiciona1, Modifica1, Exclui1})
        a->setShortcutContext(Qt::WidgetShortcut);
}

void TF_DetailGrid5::retranslate()
{
    fw::FormBase::retranslate();
    applyTexts();
}

// ---------------------------------------------------------------------------------------------
// Operations of the list windows

void TF_DetailGrid5::lePermissoes()
{
    const fw::Permissoes p = fw::LePermissoes();
    NO_Insert = p.noInsert;
    NO_Update = p.noUpdate;
    NO_Delete = p.noDelete;
    // Only inserting is blocked here; NO_Update takes effect through SaveObjectsNow in
    // AlteraRegistro and in FormCloseQuery.
    B_Novo->setEnabled(!NO_Insert);
    Novo1->setEnabled(!NO_Insert);
}

void TF_DetailGrid5::NovoRegistro(db::Dataset& ds)
{
    MainTable = &ds;
    // Undoes the lock of an earlier AlteraRegistro. It must come before lePermissoes, or the
    // restored states would overwrite the ones the permissions set.
    restoreSavedObjects();
    lePermissoes();
    SaveObjectsNow = false;
    ds.insert();
    showModal();
    // A record still being edited once the window is closed was not saved, so it is dropped.
    if (ds.isEditing())
        ds.cancel();
}

void TF_DetailGrid5::AlteraRegistro(db::Dataset& ds)
{
    MainTable = &ds;
    restoreSavedObjects();
    lePermissoes();
    // Without the update permission the window still opens, and showEvent then locks its controls.
    SaveObjectsNow = NO_Update;
    ds.edit();
    showModal();
    if (ds.isEditing())
        ds.cancel();
}

void TF_DetailGrid5::ConsultaRegistro(db::Dataset& ds)
{
    MainTable = &ds;
    // The current states are taken so that viewing leaves no trace: a button that was already
    // disabled stays disabled afterwards.
    const bool novo = B_Novo->isEnabled(), grava = B_Grava->isEnabled();
    const bool novo1 = Novo1->isEnabled(), grava1 = Grava1->isEnabled();
    B_Novo->setEnabled(false);
    B_Grava->setEnabled(false);
    Novo1->setEnabled(false);
    Grava1->setEnabled(false);
    showModal();
    B_Novo->setEnabled(novo);
    B_Grava->setEnabled(grava);
    Novo1->setEnabled(novo1);
    Grava1->setEnabled(grava1);
}

void TF_DetailGrid5::ExcluiRegistro(db::Dataset& ds, bool ask, ui::Answer answer)
{
    MainTable = &ds;
    // With ask false the caller's answer decides: Yes deletes without a question, and any other
    // value does nothing.
    if (ask)
        answer = ui::Dialogs::confirmation(tr("Deseja excluir registro?"), ui::Answer::Yes | ui::Answer::No);
    if (answer != ui::Answer::Yes)
        return;
    db::Connection& c = ds.connection();
    // A transaction already open is joined rather than nested, and the commit below ends that one
    // too.
    if (!c.inTransaction())
        c.startTransaction();
    try {
        ds.remove();
        ds.applyUpdates();
        // Runs inside the transaction, so an exception from it also rolls the deletion back. Here
        // it receives 1, in Grava 0.
        OnCommit(1);
        // Asked again because the transaction may have ended in the meantime.
        if (c.inTransaction())
            c.commit();
    } catch (...) {
        try {
            if (c.inTransaction())
                c.rollback();
            // Cancels the dataset's cached changes, the removal among them, and runs OnCancel.
            Cancela();
        } catch (...) {
            // the first failure is the one to report
        }
        throw;
    }
    // Reached only after the database part succeeded; until then the cached changes must stay
    // cancellable.
    ds.commitUpdates();
}

void TF_DetailGrid5::Novo()
{
    if (MainTable)
        MainTable->insert();
}

void TF_DetailGrid5::Altera()
{
    if (MainTable)
        MainTable->edit();
}

void TF_DetailGrid5::Grava()
{
    if (!MainTable)
        return;
    db::Connection& c = MainTable->connection();
    if (!c.inTransaction())
        c.startTransaction();
    // The same order as in ExcluiRegistro: the cached changes are confirmed only after the commit.
    try {
        MainTable->post();
        MainTable->applyUpdates();
        OnCommit(0);
        if (c.inTransaction())
            c.commit();
    } catch (...) {
        try {
            if (c.inTransaction())
                c.rollback();
            if (MainTable->isActive() && !MainTable->isEditing())
                MainTable->edit();   // back to what the user typed
        } catch (...) {
            // the first failure is the one to report
        }
        // The rethrow stops the callers: B_NovoClick does not insert, B_GravaClick does not close,
        // and in FormCloseQuery it keeps the window open.
        throw;
    }
    MainTable->commitUpdates();
}

void TF_DetailGrid5::Cancela()
{
    if (MainTable)
        MainTable->cancelUpdates();
    OnCancel();
}

void TF_DetailGrid5::ExecutaOnExit()
{
    QWidget* w = focusWidget();
    if (!w)
        return;
    auto canFocus = [](QWidget* x) { return x && x->isVisible() && x->isEnabled(); };
    if (ui::DataControl* dc = ui::DataControl::of(w)) {
        // The handler is taken out so that removeFocus commits the value without running it; it
        // then runs once, after the focus has left the control.
        std::function<void()> handler = std::move(dc->onExit);
        dc->onExit = nullptr;
        // Puts the handler back when the block ends, even by an exception. It refers to handler,
        // which must therefore be declared before it.
        struct Restore {
            ui::DataControl* dc;
            std::function<void()>& h;
            ~Restore() { dc->onExit = h; }
        } restore{dc, handler};
        removeFocus();
        if (handler)
            handler();
    } else {
        removeFocus();
    }
    // The focus returns to the same control, unless the handler has hidden or disabled it.
    if (canFocus(w))
        w->setFocus(Qt::OtherFocusReason);
}

void TF_DetailGrid5::CliqueTitulo(ui::DBGrid* grid, const QString& field)
{
    if (grid && grid->dataset())
        fw::ordenaPorColuna(*grid->dataset(), field);
}

// ---------------------------------------------------------------------------------------------
// Showing and leaving

void TF_DetailGrid5::FormShow()
{
    // Searched only while unset, so a field assigned beforehand wins and the one found is reused
    // on later shows. The tool buttons are passed over because they take no focus.
    if (!FirstTabField) {
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
            if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden()) {
                FirstTabField = w;
                break;
            }
    }
    // Checked on each call, since the remembered field may have been hidden or disabled since.
    if (FirstTabField && FirstTabField->isVisible() && FirstTabField->isEnabled())
        FirstTabField->setFocus(Qt::OtherFocusReason);
}

void TF_DetailGrid5::showEvent(QShowEvent* e)
{
    // The base class runs FormShow first, so the states it leaves are the ones saved and locked
    // below.
    fw::FormBase::showEvent(e);
    if (!e->spontaneous() && SaveObjectsNow) {
        saveObjects();
        // Cleared so that another show does not save the locked states as if they were the
        // original ones.
        SaveObjectsNow = false;
    }
}

void TF_DetailGrid5::saveObjects()
{
    m_saved.clear();
    for (QObject* o : findChildren<QObject*>()) {
        // B_Sair and, below, Sair1 stay enabled so that the locked window can still be closed.
        if (auto* b = qobject_cast<QToolButton*>(o); b && b != B_Sair) {
            m_saved.push_back({b, b->isEnabled()});
            b->setEnabled(false);
        } else if (auto* a = qobject_cast<QAction*>(o); a && a != Sair1) {
            m_saved.push_back({a, a->isEnabled()});
            a->setEnabled(false);
        } else if (auto* g = qobject_cast<ui::DBGrid*>(o)) {
            // For a grid the saved state means read-only, for buttons and actions it means
            // enabled; restoreSavedObjects relies on the same distinction.
            m_saved.push_back({g, g->isReadOnly()});
            g->setReadOnly(true);
        }
    }
    SavedObjectsCount = int(m_saved.size());
}

void TF_DetailGrid5::restoreSavedObjects()
{
    for (const Saved& s : m_saved) {
        if (!s.object)
            continue;
        if (auto* g = qobject_cast<ui::DBGrid*>(s.object.data()))
            g->setReadOnly(s.state);
        else if (auto* a = qobject_cast<QAction*>(s.object.data()))
            a->setEnabled(s.state);
        else if (auto* w = qobject_cast<QWidget*>(s.object.data()))
            w->setEnabled(s.state);
    }
    m_saved.clear();
    SavedObjectsCount = 0;
}

bool TF_DetailGrid5::FormCloseQuery()
{
    if (!MainTable || NO_Update)
        return true;
    // Brings the value still being typed into the dataset, so that the test for changes below sees
    // it.
    if (MainTable->isEditing())
        ExecutaOnExit();
    if (MainTable->cachedUpdates() && (MainTable->updatesPending() || RegistroAlterado(MainTable))) {
        switch (ui::Dialogs::confirmation(tr("Dados alterados. Deseja gravar o registro?"),
                                          ui::Answer::Yes | ui::Answer::No | ui::Answer::Cancel)) {
        case ui::Answer::Yes:
            // If saving fails, the exception reaches the guard in closeWith and the window stays
            // open with the user's data.
            Grava();
            break;
        case ui::Answer::No:
            Cancela();
            break;
        // Cancel, or any answer other than Yes and No, keeps the window open and the changes
        // untouched.
        default:
            return false;
        }
    }
    return true;
}

void TF_DetailGrid5::B_NovoClick()
{
    ExecutaOnExit();
    Grava();
    Novo();
    // Called directly to put the focus back on the first field for the new record; a descendant's
    // FormShow therefore runs once more for each new record.
    FormShow();
}

void TF_DetailGrid5::B_GravaClick()
{
    // The control being typed in must hand over its value before Grava posts the record.
    ExecutaOnExit();
    Grava();
    closeWith(QDialog::Accepted);
}
