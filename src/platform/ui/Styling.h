#pragma once
// Colours, read-only state and tab stops of edit controls, as the windows set them.
#include <QColor>

class QWidget;

namespace ui {

namespace colors {
QColor window();      // white: an editable field
QColor menu();        // the light grey of a field that cannot be edited
QColor scrollBar();   // the darker grey of a locked (closed) record
} // namespace colors

// The background of a control.
void setBackground(QWidget* w, const QColor& c);
QColor background(const QWidget* w);
// Read-only state of any control that has one (edits, memos, combos, radio groups, check boxes,
// grids); false for the others.
bool setReadOnly(QWidget* w, bool readOnly);
bool isReadOnly(const QWidget* w);
// A tab stop: reachable with Tab; without one, only a click reaches the control.
void setTabStop(QWidget* w, bool on);
bool tabStop(const QWidget* w);

} // namespace ui

// Makes an edit control editable (enabled, not read-only, tab stop, white) or not (read-only,
// no tab stop except memos, menu grey). Acts on plain and data-bound edits, memos, date edits,
// lookup and plain data-bound combos; other controls are left alone.
void HabilitaCampo(QWidget* campo, bool editavel);
