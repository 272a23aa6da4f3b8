#include "DataControls.h"

#include "Guard.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <cmath>

namespace ui {

// ---------------------------------------------------------------------------------------------
// DataSource and FieldLink

DataSource::DataSource(db::Dataset* ds, QObject* parent) : QObject(parent), m_ds(ds) {}

void DataSource::setDataset(db::Dataset* ds)
{
    if (m_ds == ds)
        return;
    m_ds = ds;
    emit datasetChanged();
}

void FieldLink::bind(DataSource* ds, const QString& field)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = ds;
    m_field = field.toUpper();
    if (m_source)
        connect(m_source, &DataSource::datasetChanged, this, [this] {
            attach();
            emit reload();
        });
    attach();
    emit reload();
}

void FieldLink::attach()
{
    for (const auto& c : m_conns)
        disconnect(c);
    m_conns.clear();
    m_attached = dataset();
    db::Dataset* ds = m_attached;
    if (!ds)
        return;
    m_conns << connect(ds, &db::Dataset::rowsReset, this, &FieldLink::reload);
    m_conns << connect(ds, &db::Dataset::currentChanged, this, &FieldLink::reload);
    // Not on every change of the row: what is typed in one control survives a change of another field.
    m_conns << connect(ds, &db::Dataset::recordReverted, this, &FieldLink::reload);
    m_conns << connect(ds, &db::Dataset::fieldChanged, this, [this](const QString& name) {
        if (name == m_field)
            emit reload();
    });
    m_conns << connect(ds, &db::Dataset::stateChanged, this, &FieldLink::stateChanged);
}

db::Dataset* FieldLink::dataset() const { return m_source ? m_source->dataset() : nullptr; }

db::Field FieldLink::field() const
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->isActive() || m_field.isEmpty())
        return db::Field();
    return ds->findField(m_field);
}

QVariant FieldLink::value() const
{
    db::Dataset* ds = dataset();
    const db::Field f = field();
    if (!f.isValid() || ds->currentRow() < 0)
        return QVariant();
    return f.value();
}

void FieldLink::beginEdit()
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->isActive() || m_field.isEmpty() || ds->isEditing())
        return;
    if (m_source->autoEdit)
        ds->edit();
}

void FieldLink::write(const QVariant& v)
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->isActive())
        throw db::Error(QStringLiteral("O conjunto de dados do campo \"%1\" está fechado.").arg(m_field));
    if (ds->fieldReadOnly(m_field))
        throw db::Error(QStringLiteral("O campo \"%1\" não pode ser alterado.").arg(m_field));
    if (!ds->isEditing()) {
        if (!m_source->autoEdit)
            throw db::Error(QStringLiteral("O registro não está em edição."));
        ds->edit();
    }
    ds->field(m_field).setValue(v);
}

// ---------------------------------------------------------------------------------------------
// DataControl

void DataControl::initLink(QWidget* self)
{
    m_link = new FieldLink(self);
    QObject::connect(m_link, &FieldLink::reload, self, [this, self] { guard(self, [this] { reload(); }); });
}

void DataControl::handleFocusIn(QFocusEvent* e)
{
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    if (onEnter) {
        auto h = onEnter;
        guard(nullptr, h);
    }
}

void DataControl::handleFocusOut(QWidget* self, QFocusEvent* e)
{
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason
        || e->reason() == Qt::MenuBarFocusReason || exitHandled)
        return;
    const bool ok = guard(self, [this] {
        commit();
        if (onExit) {
            auto h = onExit;
            h();
        }
    });
    if (!ok) {
        // The exit was refused: the focus comes back to the control.
        QPointer<QWidget> w(self);
        QTimer::singleShot(0, self, [w] {
            if (w && w->isVisible() && w->isEnabled())
                w->setFocus(Qt::OtherFocusReason);
        });
    }
}

// ---------------------------------------------------------------------------------------------
// DBEdit

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent)
{
    initLink(this);
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_modified = true;
        if (!guard(this, [this] { m_link->beginEdit(); }))
            reload();
    });
}

void DBEdit::commit()
{
    if (!m_modified || !m_link->isBound())
        return;
    m_link->write(text());
    m_modified = false;
}

void DBEdit::reload()
{
    const db::Field f = m_link->field();
    setText(f.isValid() ? db::Dataset::displayText(m_link->value(), f.type()) : QString());
    m_modified = false;
}

void DBEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    handleFocusIn(e);
}

void DBEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    handleFocusOut(this, e);
}

void DBEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && m_modified) {
        reload();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------
// DBMemo

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    initLink(this);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        m_modified = true;
        if (!guard(this, [this] { m_link->beginEdit(); }))
            reload();
    });
}

void DBMemo::commit()
{
    if (!m_modified || !m_link->isBound())
        return;
    m_link->write(toPlainText());
    m_modified = false;
}

void DBMemo::reload()
{
    m_loading = true;
    setPlainText(m_link->value().toString());
    m_loading = false;
    m_modified = false;
}

void DBMemo::focusInEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusInEvent(e);
    handleFocusIn(e);
}

void DBMemo::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    handleFocusOut(this, e);
}

// ---------------------------------------------------------------------------------------------
// DBDateEdit

DBDateEdit::DBDateEdit(QWidget* parent) : QLineEdit(parent)
{
    initLink(this);
    setInputMask(QStringLiteral("99/99/9999;_"));
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_modified = true;
        if (!guard(this, [this] { m_link->beginEdit(); }))
            reload();
    });
}

bool DBDateEdit::isEmpty() const
{
    QString digits = text();
    digits.remove('/').remove(' ').remove('_');
    return digits.isEmpty();
}

QDate DBDateEdit::date() const
{
    if (isEmpty())
        return QDate();
    const QDate d = QDate::fromString(displayText(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        throw db::Error(QStringLiteral("'%1' não é uma data válida.").arg(displayText().replace('_', ' ')));
    return d;
}

void DBDateEdit::setDate(const QDate& d)
{
    if (d.isValid())
        setText(d.toString(QStringLiteral("dd/MM/yyyy")));
    else
        clear();
    m_modified = false;
}

void DBDateEdit::commit()
{
    if (!m_modified || !m_link->isBound())
        return;
    const QDate d = date();   // throws for a text that is not a date
    m_link->write(d.isValid() ? QVariant(d) : QVariant());
    m_modified = false;
}

void DBDateEdit::reload()
{
    const QVariant v = m_link->value();
    if (v.typeId() == QMetaType::QDateTime)
        setDate(v.toDateTime().date());
    else
        setDate(v.toDate());
}

void DBDateEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    handleFocusIn(e);
}

void DBDateEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    handleFocusOut(this, e);
}

void DBDateEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && m_modified) {
        reload();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------
// Combos

void ReadOnlyCombo::mousePressEvent(QMouseEvent* e)
{
    if (!m_readOnly)
        QComboBox::mousePressEvent(e);
}

void ReadOnlyCombo::keyPressEvent(QKeyEvent* e)
{
    if (m_readOnly && e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab) {
        e->ignore();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void ReadOnlyCombo::wheelEvent(QWheelEvent* e)
{
    if (!m_readOnly)
        QComboBox::wheelEvent(e);
}

void ReadOnlyCombo::showPopup()
{
    if (m_readOnly)
        return;
    // The list opens wide enough for its longest entry, however narrow the box is.
    int largura = 0;
    for (int i = 0; i < count(); ++i)
        largura = std::max(largura, fontMetrics().horizontalAdvance(itemText(i)));
    if (view())
        view()->setMinimumWidth(largura + 2 * style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    QComboBox::showPopup();
}

void ReadOnlyCombo::paintEvent(QPaintEvent* e)
{
    // A text cut by the box's width shows whole in its hint.
    const QString texto = currentText();
    QStyleOptionComboBox opcao;
    initStyleOption(&opcao);
    const int disponivel = style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, this)
                               .width();
    if (toolTip().isEmpty() || toolTip() == m_textTip) {   // a hint of the window's own stays
        m_textTip = fontMetrics().horizontalAdvance(texto) > disponivel ? texto : QString();
        setToolTip(m_textTip);
    }
    QComboBox::paintEvent(e);
}

namespace {
bool sameKey(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return false;
    auto numeric = [](const QVariant& v) {
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Double: case QMetaType::UInt:
        case QMetaType::ULongLong: return true;
        default: return false;
        }
    };
    if (numeric(a) || numeric(b)) {
        bool ok1 = false, ok2 = false;
        const double x = a.toDouble(&ok1), y = b.toDouble(&ok2);
        if (ok1 && ok2)
            return std::abs(x - y) < 1e-9;
    }
    return a.toString() == b.toString();
}
} // namespace

DBLookupCombo::DBLookupCombo(QWidget* parent) : ReadOnlyCombo(parent)
{
    initLink(this);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (!guard(this, [&] { choose(index, true); }))
            reload();
    });
}

void DBLookupCombo::setListSource(db::Dataset* list, const QString& keyField, const QString& listField)
{
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    m_keyField = keyField.toUpper();
    m_listField = listField.toUpper();
    if (m_list) {
        auto refill = [this] { guard(this, [this] { fill(); reload(); }); };
        connect(m_list, &db::Dataset::rowsReset, this, refill);
        connect(m_list, &db::Dataset::rowInserted, this, refill);
        connect(m_list, &db::Dataset::rowRemoved, this, refill);
        connect(m_list, &db::Dataset::currentChanged, this, [this](int row) {
            if (!m_link->isBound() && !m_filling) {
                QSignalBlocker b(this);
                setCurrentIndex(row);
            }
        });
    }
    fill();
    guard(this, [this] { reload(); });
}

void DBLookupCombo::fill()
{
    m_filling = true;
    QSignalBlocker b(this);
    clear();
    if (m_list && m_list->isActive()) {
        const int k = m_list->fieldIndex(m_keyField);
        const int l = m_list->fieldIndex(m_listField);
        for (int r = 0; r < m_list->recordCount(); ++r)
            addItem(l >= 0 ? m_list->textAt(r, l) : QString(), k >= 0 ? m_list->valueAt(r, k) : QVariant());
        if (!m_link->isBound())
            setCurrentIndex(m_list->currentRow());
    }
    m_filling = false;
}

int DBLookupCombo::indexOfKey(const QVariant& key) const
{
    for (int i = 0; i < count(); ++i)
        if (sameKey(itemData(i), key))
            return i;
    return -1;
}

QVariant DBLookupCombo::keyValue() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}

void DBLookupCombo::choose(int index, bool write)
{
    if (index < 0 || index >= count())
        return;
    if (m_list && m_list->isActive() && index < m_list->recordCount() && m_list->currentRow() != index)
        m_list->moveTo(index);
    if (write && m_link->isBound())
        m_link->write(itemData(index));
    emit picked();
}

void DBLookupCombo::setKeyValue(const QVariant& key)
{
    const int i = indexOfKey(key);
    {
        QSignalBlocker b(this);
        setCurrentIndex(i);
    }
    if (i >= 0)
        choose(i, true);
    else if (m_link->isBound())
        m_link->write(QVariant());
}

void DBLookupCombo::reload()
{
    if (!m_link->isBound() || m_filling)
        return;
    const int i = indexOfKey(m_link->value());
    {
        QSignalBlocker b(this);
        setCurrentIndex(i);
    }
    if (i >= 0 && m_list && m_list->isActive() && !m_list->isEditing() && i < m_list->recordCount()
        && m_list->currentRow() != i)
        m_list->moveTo(i);
}

void DBLookupCombo::focusInEvent(QFocusEvent* e)
{
    QComboBox::focusInEvent(e);
    handleFocusIn(e);
}

void DBLookupCombo::focusOutEvent(QFocusEvent* e)
{
    QComboBox::focusOutEvent(e);
    handleFocusOut(this, e);
}

DBComboBox::DBComboBox(QWidget* parent) : ReadOnlyCombo(parent)
{
    initLink(this);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const bool ok = guard(this, [&] {
            if (m_link->isBound())
                m_link->write(itemText(index));
            emit picked();
        });
        if (!ok)
            reload();
    });
}

void DBComboBox::reload()
{
    if (!m_link->isBound())
        return;
    QSignalBlocker b(this);
    setCurrentIndex(findText(m_link->value().toString()));
}

void DBComboBox::focusInEvent(QFocusEvent* e)
{
    QComboBox::focusInEvent(e);
    handleFocusIn(e);
}

void DBComboBox::focusOutEvent(QFocusEvent* e)
{
    QComboBox::focusOutEvent(e);
    handleFocusOut(this, e);
}

// ---------------------------------------------------------------------------------------------
// DBRadioGroup

DBRadioGroup::DBRadioGroup(QWidget* parent) : QGroupBox(parent)
{
    initLink(this);
    m_group = new QButtonGroup(this);
    m_grid = new QGridLayout(this);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { clicked(id); });
}

void DBRadioGroup::setItems(const QVector<Item>& items, int columns)
{
    for (QAbstractButton* b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    m_items = items;
    m_columns = qMax(1, columns);
    const int rows = (int(items.size()) + m_columns - 1) / m_columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i].caption, this);
        m_group->addButton(b, i);
        m_grid->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
    }
    guard(this, [this] { reload(); });
}

QAbstractButton* DBRadioGroup::button(int index) const { return m_group->button(index); }

int DBRadioGroup::itemIndex() const { return m_group->checkedId(); }

void DBRadioGroup::setItemIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    if (m_link->isBound())
        m_link->write(m_items[index].value);
    if (QAbstractButton* b = m_group->button(index))
        b->setChecked(true);
}

void DBRadioGroup::clicked(int index)
{
    if (m_readOnly) {
        guard(this, [this] { reload(); });
        return;
    }
    const int before = index;
    const bool ok = guard(this, [&] {
        if (m_link->isBound())
            m_link->write(m_items.value(before).value);
    });
    if (!ok) {
        guard(this, [this] { reload(); });
        return;
    }
    guard(this, [this] { emit changed(); });
}

void DBRadioGroup::reload()
{
    if (!m_link->isBound())
        return;
    const QVariant v = m_link->value();
    int found = -1;
    for (int i = 0; i < m_items.size() && found < 0; ++i)
        if (sameKey(m_items[i].value, v))
            found = i;
    m_group->setExclusive(false);
    for (QAbstractButton* b : m_group->buttons())
        b->setChecked(m_group->id(b) == found);
    m_group->setExclusive(true);
}

// ---------------------------------------------------------------------------------------------
// DBCheckBox and DBText

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent) { initLink(this); }

void DBCheckBox::nextCheckState()
{
    if (m_readOnly)
        return;
    if (!m_link->isBound()) {
        QCheckBox::nextCheckState();
        guard(this, [this] { emit changed(); });
        return;
    }
    const QVariant v = isChecked() ? valueUnchecked : valueChecked;
    if (guard(this, [&] { m_link->write(v); })) {
        reload();
        guard(this, [this] { emit changed(); });
    }
}

void DBCheckBox::reload()
{
    if (m_link->isBound())
        setChecked(sameKey(m_link->value(), valueChecked));
}

DBText::DBText(QWidget* parent) : QLabel(parent) { initLink(this); }

void DBText::reload()
{
    const db::Field f = m_link->field();
    setText(f.isValid() ? db::Dataset::displayText(m_link->value(), f.type()) : QString());
}

} // namespace ui
