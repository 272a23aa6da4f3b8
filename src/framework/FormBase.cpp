/*
 * Builds the common frame of the windows (tool bar, line, body) and puts their keys, showing and
 * closing on one guarded path. An application-wide filter hands plain Enter to previewEnter of the
 * window concerned, while accept, reject and the window frame's close all meet in closeWith, which
 * runs FormCloseQuery, then FormClose, then QDialog::done. The rest serves the windows' datasets:
 * rewriting the ORDER BY lines of a query between text markers, reading the user's permissions and
 * copying rows.
 */
#include "FormBase.h"

#include "platform/db/Error.h"
#include "platform/hostdb/Routines.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QTextEdit>
#include <QVBoxLayout>

namespace fw {

// Sees the keys of every window with key preview before its controls do.
class KeyPreviewFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || !o->isWidgetType())
            return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        // Enter with Shift, Ctrl or Alt passes through to the control; the keypad flag is masked
        // out because the keypad's own Enter carries it.
        if ((ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter)
            || (ke->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* w = static_cast<QWidget*>(o);
        auto* form = qobject_cast<FormBase*>(w->window());
        if (!form || !form->m_keyPreview)
            return false;
        // Starts as true so that an exception stopped by the guard still uses up the key; the
        // control must not act on an Enter whose handling failed.
        bool consumed = true;
        ui::guard(form, [&] { consumed = form->previewEnter(w); });
        return consumed;
    }
};

FormBase::FormBase(QWidget* parent) : QDialog(parent)
{
    // One filter serves every form: the first one constructed installs it on the application
    // object, which also owns it.
    static KeyPreviewFilter* filter = nullptr;
    if (!filter && QCoreApplication::instance()) {
        filter = new KeyPreviewFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    Panel_ToolBar = new QFrame(this);
    Panel_ToolBar->setObjectName("Panel_ToolBar");
    Panel_ToolBar->setAutoFillBackground(true);
    QPalette p = Panel_ToolBar->palette();
    p.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(p);
    auto* panelLayout = new QVBoxLayout(Panel_ToolBar);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    Panel_TopToolBar = new QWidget(Panel_ToolBar);
    Panel_TopToolBar->setObjectName("Panel_TopToolBar");
    panelLayout->addWidget(Panel_TopToolBar);
    auto* topLayout = new QHBoxLayout(Panel_TopToolBar);
    topLayout->setContentsMargins(0, 0, 0, 0);
    ToolBar1 = new QWidget(Panel_TopToolBar);
    ToolBar1->setObjectName("ToolBar1");
    topLayout->addWidget(ToolBar1);
    m_toolLayout = new QHBoxLayout(ToolBar1);
    m_toolLayout->setContentsMargins(0, 0, 0, 0);
    m_toolLayout->setSpacing(1);
    m_toolLayout->addStretch(1);
    main->addWidget(Panel_ToolBar);

    Bevel_Panel = new QFrame(this);
    Bevel_Panel->setObjectName("Bevel_Panel");
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    main->addWidget(Bevel_Panel);

    m_body = new QWidget(this);
    m_body->setObjectName("Panel_Body");
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(4, 4, 4, 4);
    main->addWidget(m_body, 1);
}

FormBase::~FormBase() = default;

QToolButton* FormBase::addToolButton(const QString& name)
{
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setMinimumWidth(64);
    // Buttons line up from the left, the closing button stays last.
    const int at = m_closingButton ? m_toolLayout->indexOf(m_closingButton) : m_toolLayout->count() - 1;
    // While the stretch is the last item, a bar without a closing button inserts just before it:
    // the empty bar counts 1 item, so the first button goes to index 0 and the second to index 1.
    m_toolLayout->insertWidget(at, b);
    return b;
}

void FormBase::markClosingButton(QToolButton* b) { m_closingButton = b; }

QMenu* FormBase::addPopupMenu(const QString& name)
{
    auto* m = new QMenu(this);
    m->setObjectName(name);
    // The first menu created takes the window's right click; later calls find the policy already
    // set and only create their menu.
    if (contextMenuPolicy() != Qt::CustomContextMenu) {
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, m,
                [this, m](const QPoint& pos) { m->popup(mapToGlobal(pos)); });
    }
    return m;
}

QAction* FormBase::addMenuEntry(QMenu* menu, const QString& name, const QKeySequence& shortcut,
                                QAbstractButton* clicks)
{
    auto* a = new QAction(this);
    a->setObjectName(name);
    // Adding the action to the window makes the shortcut work while the menu is closed. An entry
    // without a shortcut stays out of the window's actions.
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    if (menu)
        menu->addAction(a);
    // Going through click() keeps the entry and its button on the same handler, and a disabled
    // button ignores it, so the shortcut then does nothing.
    if (clicks)
        ui::onTrigger(a, this, [clicks] { clicks->click(); });
    return a;
}

void FormBase::onClick(QAbstractButton* b, std::function<void()> action) { ui::onClick(b, this, std::move(action)); }

void FormBase::onTrigger(QAction* a, std::function<void()> action) { ui::onTrigger(a, this, std::move(action)); }

int FormBase::showModal() { return ui::Dialogs::runModal(*this); }

// The dialog closes only when FormCloseQuery returns true. A call made while done is running
// returns at once, so the hooks do not run twice.
bool FormBase::closeWith(int result)
{
    if (m_closing)
        return true;
    // Starts as false: if FormCloseQuery throws, the guard stops the exception and the window
    // stays open.
    bool ok = false;
    ui::guard(this, [&] { ok = FormCloseQuery(); });
    if (!ok)
        return false;
    // An exception here is reported by the guard, but the window closes all the same.
    ui::guard(this, [&] { FormClose(); });
    m_closing = true;
    QDialog::done(result);
    m_closing = false;
    return true;
}

void FormBase::removeFocus()
{
    QWidget* w = focusWidget();
    if (!w)
        return;
    // The value is committed before the exit handler runs, so the handler sees the new one. If
    // either throws, the focus has not yet moved.
    if (ui::DataControl* dc = ui::DataControl::of(w)) {
        dc->commit();
        if (dc->onExit) {
            // The handler runs from a copy, so it may replace onExit while it is running.
            auto h = dc->onExit;
            h();
        }
        // Raised only around clearFocus, to mark that the exit handler has already run when the
        // focus leaves the control.
        dc->exitHandled = true;
        w->clearFocus();
        dc->exitHandled = false;
        return;
    }
    w->clearFocus();
}

bool FormBase::previewEnter(QWidget* target)
{
    // The key may arrive at a widget inside the grid, such as a cell editor, so the parents are
    // searched up to this window.
    for (QWidget* p = target; p && p != this; p = p->parentWidget())
        if (auto* g = qobject_cast<ui::DBGrid*>(p)) {
            g->moveToNextColumn();
            return true;
        }
    if (qobject_cast<QPlainTextEdit*>(target) || qobject_cast<QTextEdit*>(target))
        return false;   // a line break
    focusNextChild();
    return true;
}

void FormBase::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window, and must not run FormShow again.
    if (!e->spontaneous())
        ui::guard(this, [this] { FormShow(); });
}

void FormBase::closeEvent(QCloseEvent* e)
{
    if (m_closing) {
        e->accept();
        return;
    }
    // The event is refused first because closeWith does the closing itself through done; accepting
    // it would close the window even when FormCloseQuery says no.
    e->ignore();
    closeWith(QDialog::Rejected);
}

void FormBase::keyPressEvent(QKeyEvent* e)
{
    // Esc and Enter do only what the window's menu entries give them.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // QDialog's own handler would reject on Esc and press the default button on Enter.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void FormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(e);
}

// ---------------------------------------------------------------------------------------------

BusyCursor::BusyCursor()
{
    // Without a QApplication there is no cursor to set. Override cursors stack, so nested scopes
    // work as long as each set has its restore.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
}

namespace sqltext {

const QString WhereMarker = QStringLiteral("/* Clausula WHERE */");
const QString OrderMarker = QStringLiteral("/* Clausula ORDER BY */");

QString quote(const QString& identifier)
{
    QString s = identifier;
    // Example: the name A"B becomes "A""B" with its outer quotes.
    return '"' + s.replace('"', QStringLiteral("\"\"")) + '"';
}

QString quotedField(const db::Dataset& ds, const QString& field)
{
    const int i = ds.fieldIndex(field);
    if (i < 0)
        throw db::Error(QStringLiteral("Campo \"%1\" não encontrado.").arg(field));
    return quote(ds.fieldDatabaseName(i));
}

int lastLineWith(const QStringList& lines, const QString& marker)
{
    for (int i = lines.size() - 1; i >= 0; --i)
        if (lines[i].contains(marker))
            return i;
    return -1;
}

QStringList withOrder(QStringList lines, const QString& quotedColumn, const QString& direction)
{
    const int order = lastLineWith(lines, OrderMarker);
    if (order > 0)
        lines = lines.mid(0, order);
    // Checked after the cut, so a missing where marker is added ahead of the order marker.
    if (lastLineWith(lines, WhereMarker) < 0)
        lines << WhereMarker;
    lines << OrderMarker << QStringLiteral("ORDER BY ") + quotedColumn
                                + (direction.isEmpty() ? QString() : QStringLiteral(" ") + direction);
    return lines;
}

} // namespace sqltext

void ordenaPorColuna(db::Dataset& ds, const QString& field, const QString& direction)
{
    BusyCursor busy;
    // Resolved before the query is touched: an unknown field throws and leaves the SQL as it was.
    const QString column = sqltext::quotedField(ds, field);
    // The parameters are taken before the text changes and put back before open, so the query runs
    // again with the same values.
    const auto params = ds.params();
    ds.setLines(sqltext::withOrder(ds.lines(), column, direction));
    ds.setParams(params);
    ds.open();
}

Permissoes LePermissoes()
{
    auto flag = [](const char* routine) {
        const QVariant v = hostdb::Routines::call(QStringLiteral("ORVEX.PKG_ORVEX.") + routine);
        return !v.isNull() && v.toDouble() == 1.0;
    };
    Permissoes p;
    p.noInsert = flag("GET_NO_INSERT");
    p.noUpdate = flag("GET_NO_UPDATE");
    p.noDelete = flag("GET_NO_DELETE");
    return p;
}

void CopiaRegistros(db::Dataset& source, db::Dataset& target)
{
    target.close();
    target.open();
    // With an inactive source the target is left open and nothing is appended.
    if (!source.isActive())
        return;
    // When the field counts differ, the extra fields of the wider dataset are ignored: 5 against 3
    // copies fields 0 to 2.
    const int n = qMin(source.fieldCount(), target.fieldCount());
    for (int r = 0; r < source.recordCount(); ++r) {
        target.append();
        for (int i = 0; i < n; ++i)
            target.field(i).setValue(source.valueAt(r, i));
        target.post();
    }
}

} // namespace fw
