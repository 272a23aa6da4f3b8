#pragma once
// What every window of the module has in common:
//  - every action (button, menu entry, key, show, close) runs guarded (ui::guard): an exception
//    reaches the error window, db::Abort stops silently;
//  - FormShow runs each time the window is shown; FormCloseQuery may keep it open; FormClose runs
//    when it closes, whichever way (button, Esc, window frame, accept/reject);
//  - modal showing goes through the dialog service (tests answer it);
//  - with `keyPreview`, Enter moves to the next control (grids: next column; memos: line break);
//  - texts come from retranslate(), called again when the language changes.
#include "platform/ui/DataControls.h"
#include "platform/ui/Guard.h"

#include <QDialog>
#include <QKeySequence>
#include <QToolButton>
#include <functional>

class QAction;
class QFrame;
class QHBoxLayout;
class QMenu;
class QVBoxLayout;

namespace ui {
class DBGrid;
}

namespace fw {

class FormBase : public QDialog {
    Q_OBJECT
public:
    explicit FormBase(QWidget* parent = nullptr);
    ~FormBase() override;

    // Shows the window modally (through the dialog service); returns Accepted or Rejected.
    int showModal();
    // Closes the window with a result, through FormCloseQuery; false when it stays open.
    bool closeWith(int result);

    // Removes the focus from every control: the control being typed in writes its value into its
    // field and runs its exit handler (a refusal propagates).
    void removeFocus();

    // Runs an action guarded (for handlers wired by descendants).
    void onClick(QAbstractButton* b, std::function<void()> action);
    void onTrigger(QAction* a, std::function<void()> action);

    bool keyPreview() const { return m_keyPreview; }

protected:
    // Hooks of descendants. FormShow and FormClose exceptions go to the error window.
    virtual void FormShow() {}
    virtual bool FormCloseQuery() { return true; }
    virtual void FormClose() {}
    virtual void retranslate() {}

    void setKeyPreview(bool on) { m_keyPreview = on; }
    // Enter pressed in `target` (a control of this window); true when consumed.
    virtual bool previewEnter(QWidget* target);

    // The white tool bar panel at the top and the area below it for the window's own controls.
    QFrame* Panel_ToolBar = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QWidget* ToolBar1 = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QWidget* body() const { return m_body; }
    QVBoxLayout* bodyLayout() const { return m_bodyLayout; }
    // A speed button in the tool bar (never takes the focus) and a menu entry with a shortcut
    // that clicks a button; both named as given.
    QToolButton* addToolButton(const QString& name);
    QAction* addMenuEntry(QMenu* menu, const QString& name, const QKeySequence& shortcut,
                          QAbstractButton* clicks = nullptr);
    QMenu* addPopupMenu(const QString& name);
    // The button that closes the window stays the last of the tool bar.
    void markClosingButton(QToolButton* b);

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

public slots:
    void accept() override { closeWith(QDialog::Accepted); }
    void reject() override { closeWith(QDialog::Rejected); }

private:
    friend class KeyPreviewFilter;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QHBoxLayout* m_toolLayout = nullptr;
    QToolButton* m_closingButton = nullptr;
    bool m_keyPreview = false;
    bool m_closing = false;
};

// Busy cursor for the life of a scope (back to normal also on an exception).
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// SQL text of the windows' queries, line by line, with the markers "/* Clausula WHERE */" and
// "/* Clausula ORDER BY */".
namespace sqltext {
extern const QString WhereMarker;
extern const QString OrderMarker;
// An identifier between double quotes, quotes inside doubled.
QString quote(const QString& identifier);
// The column of a dataset field, quoted as the database spells it.
QString quotedField(const db::Dataset& ds, const QString& field);
// Replaces the ordering: drops the last order marker (when after the first line) and every line
// after it, adds the where marker when missing, then the order marker and "ORDER BY column[ dir]".
QStringList withOrder(QStringList lines, const QString& quotedColumn, const QString& direction = {});
// Index of the last line holding a marker, -1 when none.
int lastLineWith(const QStringList& lines, const QString& marker);
} // namespace sqltext

// The grid title-click ordering on a dataset: busy cursor, new ordering, reopen.
void ordenaPorColuna(db::Dataset& ds, const QString& field, const QString& direction = {});

// The user's restrictions for the current function (PKG_ORVEX.GET_NO_INSERT / UPDATE / DELETE;
// true exactly when the value is 1).
struct Permissoes {
    bool noInsert = false;
    bool noUpdate = false;
    bool noDelete = false;
};
Permissoes LePermissoes();

// Empties `target` (reopening it) and appends every row of `source`, fields copied by position.
void CopiaRegistros(db::Dataset& source, db::Dataset& target);

} // namespace fw
