#include "Styling.h"

#include "DBGrid.h"
#include "DataControls.h"

#include <QPalette>

namespace ui {

namespace colors {
QColor window() { return QColor(Qt::white); }
QColor menu() { return QColor(0xF0, 0xF0, 0xF0); }
QColor scrollBar() { return QColor(0xC8, 0xC8, 0xC8); }
} // namespace colors

void setBackground(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    if (qobject_cast<QComboBox*>(w))
        p.setColor(QPalette::Button, c);
    if (qobject_cast<QGroupBox*>(w) || qobject_cast<QCheckBox*>(w)) {
        p.setColor(QPalette::Window, c);
        w->setAutoFillBackground(true);
    }
    w->setPalette(p);
}

QColor background(const QWidget* w)
{
    if (qobject_cast<const QGroupBox*>(w) || qobject_cast<const QCheckBox*>(w))
        return w->palette().color(QPalette::Window);
    return w->palette().color(QPalette::Base);
}

bool setReadOnly(QWidget* w, bool readOnly)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) { e->setReadOnly(readOnly); return true; }
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) { m->setReadOnly(readOnly); return true; }
    if (auto* c = qobject_cast<ReadOnlyCombo*>(w)) { c->setReadOnly(readOnly); return true; }
    if (auto* r = qobject_cast<DBRadioGroup*>(w)) { r->setReadOnly(readOnly); return true; }
    if (auto* k = qobject_cast<DBCheckBox*>(w)) { k->setReadOnly(readOnly); return true; }
    if (auto* g = qobject_cast<DBGrid*>(w)) { g->setReadOnly(readOnly); return true; }
    return false;
}

bool isReadOnly(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->isReadOnly();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) return m->isReadOnly();
    if (auto* c = qobject_cast<const ReadOnlyCombo*>(w)) return c->isReadOnly();
    if (auto* r = qobject_cast<const DBRadioGroup*>(w)) return r->isReadOnly();
    if (auto* k = qobject_cast<const DBCheckBox*>(w)) return k->isReadOnly();
    if (auto* g = qobject_cast<const DBGrid*>(w)) return g->isReadOnly();
    return false;
}

void setTabStop(QWidget* w, bool on)
{
    w->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

bool tabStop(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) != 0; }

} // namespace ui

void HabilitaCampo(QWidget* campo, bool editavel)
{
    if (!campo)
        return;
    const QMetaObject* k = campo->metaObject();
    const bool memo = k == &QPlainTextEdit::staticMetaObject || k == &ui::DBMemo::staticMetaObject;
    const bool known = memo || k == &QLineEdit::staticMetaObject || k == &ui::DBEdit::staticMetaObject
                       || k == &ui::DBDateEdit::staticMetaObject || k == &ui::DBLookupCombo::staticMetaObject
                       || k == &ui::DBComboBox::staticMetaObject;
    if (!known)
        return;
    if (editavel) {
        campo->setEnabled(true);
        ui::setReadOnly(campo, false);
        ui::setTabStop(campo, true);
        ui::setBackground(campo, ui::colors::window());
    } else {
        ui::setReadOnly(campo, true);
        ui::setTabStop(campo, memo);
        ui::setBackground(campo, ui::colors::menu());
    }
}
