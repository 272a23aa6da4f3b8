#pragma once
// Data-aware controls. A control is bound to a field of the dataset of a data source; it shows the
// field of the current record and writes what the user typed back into the field when it loses
// the focus (edits, memos, dates) or when the user picks a choice (lookups, radio groups, check
// boxes), entering edit first when the data source allows it. The field's validation runs while
// the value is written; a refusal leaves the field as it was.
//
//   ui::DataSource DS_MainTable(&MainTable);
//   auto* edtNome = new ui::DBEdit(this);   edtNome->bind(&DS_MainTable, "NOME");
//   edtNome->onExit = [this] { edtNomeExit(); };   // runs after the value was written
#include "platform/db/Dataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <functional>

class QButtonGroup;
class QGridLayout;

namespace ui {

// What controls bind to: one dataset, which may be swapped.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(db::Dataset* ds = nullptr, QObject* parent = nullptr);
    db::Dataset* dataset() const { return m_ds; }
    void setDataset(db::Dataset* ds);
    // Typing into a control of a dataset in browse puts it into edit.
    bool autoEdit = true;

signals:
    void datasetChanged();

private:
    QPointer<db::Dataset> m_ds;
};

// The link of one control to one field; emits `reload` when the control must show the field anew.
class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(QObject* parent) : QObject(parent) {}
    void bind(DataSource* ds, const QString& field);
    DataSource* dataSource() const { return m_source; }
    QString fieldName() const { return m_field; }
    db::Dataset* dataset() const;
    bool isBound() const { return m_source && !m_field.isEmpty(); }
    // The field of the current record; invalid when the dataset is closed or lacks the field.
    db::Field field() const;
    // The value to show (null when unavailable).
    QVariant value() const;
    // Puts the dataset into edit (when the data source allows it) and sets the field. Throws.
    void write(const QVariant& v);
    // Enters edit at the first keystroke, as the host's data sources do. Throws.
    void beginEdit();

signals:
    void reload();
    void stateChanged();

private:
    void attach();
    QPointer<DataSource> m_source;
    QPointer<db::Dataset> m_attached;
    QString m_field;
    QList<QMetaObject::Connection> m_conns;
};

// What every data-aware control offers the windows.
class DataControl {
public:
    virtual ~DataControl() = default;
    FieldLink* link() const { return m_link; }
    // Writes what was typed and not yet written. Throws when the field refuses it.
    virtual void commit() {}
    // Shows the field anew, dropping what was typed.
    virtual void reload() = 0;
    // Handlers of entering and leaving the control (after the value was written).
    std::function<void()> onEnter;
    std::function<void()> onExit;
    // Set while the window writes and exits explicitly, so that the focus change adds nothing.
    bool exitHandled = false;

    static DataControl* of(QWidget* w) { return dynamic_cast<DataControl*>(w); }

protected:
    void initLink(QWidget* self);
    // Focus changes between controls of the window: write, then the exit handler. A refusal
    // brings the focus back. Window activation changes are not exits.
    void handleFocusIn(QFocusEvent* e);
    void handleFocusOut(QWidget* self, QFocusEvent* e);
    FieldLink* m_link = nullptr;
};

class DBEdit : public QLineEdit, public DataControl {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);
    void bind(DataSource* ds, const QString& field) { m_link->bind(ds, field); }
    void commit() override;
    void reload() override;
    bool isModified() const { return m_modified; }

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool m_modified = false;
};

class DBMemo : public QPlainTextEdit, public DataControl {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);
    void bind(DataSource* ds, const QString& field) { m_link->bind(ds, field); }
    void commit() override;
    void reload() override;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool m_modified = false;
    bool m_loading = false;
};

// A date typed as dd/mm/yyyy; empty is allowed (a null date). Works bound or on its own.
class DBDateEdit : public QLineEdit, public DataControl {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget* parent = nullptr);
    void bind(DataSource* ds, const QString& field) { m_link->bind(ds, field); }
    void commit() override;
    void reload() override;
    // The date typed (invalid when empty); throws for a text that is not a date.
    QDate date() const;
    void setDate(const QDate& d);
    bool isEmpty() const;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool m_modified = false;
};

// Combos share a read-only mode (the Qt combo has none).
class ReadOnlyCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void setReadOnly(bool r) { m_readOnly = r; }
    bool isReadOnly() const { return m_readOnly; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void showPopup() override;
    void paintEvent(QPaintEvent* e) override;
    bool m_readOnly = false;
    QString m_textTip;   // the hint showing a cut text
};

// Shows a column of a list dataset and stores its key column. Unbound, it only moves the list.
class DBLookupCombo : public ReadOnlyCombo, public DataControl {
    Q_OBJECT
public:
    explicit DBLookupCombo(QWidget* parent = nullptr);
    void bind(DataSource* ds, const QString& field) { m_link->bind(ds, field); }
    void setListSource(db::Dataset* list, const QString& keyField, const QString& listField);
    db::Dataset* listSource() const { return m_list; }
    QVariant keyValue() const;
    // Selects the entry of that key and moves the list to it (its after-scroll runs); writes the
    // key into the bound field. Throws.
    void setKeyValue(const QVariant& key);
    void reload() override;

signals:
    // The user picked an entry (after it was written).
    void picked();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void fill();
    int indexOfKey(const QVariant& key) const;
    void choose(int index, bool write);
    QPointer<db::Dataset> m_list;
    QString m_keyField;
    QString m_listField;
    bool m_filling = false;
};

// A fixed list of texts; stores the chosen text.
class DBComboBox : public ReadOnlyCombo, public DataControl {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);
    void bind(DataSource* ds, const QString& field) { m_link->bind(ds, field); }
    void reload() override;

signals:
    void picked();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// Radio items, each with the value it stores.
class DBRadioGroup : public QGroupBox, public DataControl {
    Q_OBJECT
public:
    struct Item {
        QString caption;
        QVariant value;
    };
    explicit DBRadioGroup(QWidget* parent = nullptr);
    void bind(DataSource* ds, const QString& field) { m_link->bind(ds, field); }
    // Replaces the items (never adds to them).
    void setItems(const QVector<Item>& items, int columns = 1);
    const QVector<Item>& items() const { return m_items; }
    int columns() const { return m_columns; }
    int itemIndex() const;        // -1 when none is chosen
    // Chooses an item as the user would (writes its value). Throws.
    void setItemIndex(int index);
    QAbstractButton* button(int index) const;
    void setReadOnly(bool r) { m_readOnly = r; }
    bool isReadOnly() const { return m_readOnly; }
    void reload() override;

signals:
    // The user chose another item (after it was written).
    void changed();

private:
    void clicked(int index);
    QVector<Item> m_items;
    int m_columns = 1;
    QButtonGroup* m_group;
    QGridLayout* m_grid;
    bool m_readOnly = false;
};

class DBCheckBox : public QCheckBox, public DataControl {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr);
    void bind(DataSource* ds, const QString& field) { m_link->bind(ds, field); }
    QVariant valueChecked = QStringLiteral("S");
    QVariant valueUnchecked = QStringLiteral("N");
    void setReadOnly(bool r) { m_readOnly = r; }
    bool isReadOnly() const { return m_readOnly; }
    void reload() override;

signals:
    void changed();

protected:
    void nextCheckState() override;

private:
    bool m_readOnly = false;
};

// Shows a field as a read-only text.
class DBText : public QLabel, public DataControl {
    Q_OBJECT
public:
    explicit DBText(QWidget* parent = nullptr);
    void bind(DataSource* ds, const QString& field) { m_link->bind(ds, field); }
    void reload() override;
};

} // namespace ui
