#include "DBGrid.h"

#include "Guard.h"

#include <QHeaderView>
#include <algorithm>
#include <QKeyEvent>

namespace ui {

QString columnTitle(const QString& databaseName)
{
    // PostgreSQL folds unquoted names to lower case; the other spellings are the query's own.
    return databaseName == databaseName.toLower() ? databaseName.toUpper() : databaseName;
}

// ---------------------------------------------------------------------------------------------
// DatasetModel

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataSource(DataSource* ds)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = ds;
    if (m_source)
        connect(m_source, &DataSource::datasetChanged, this, &DatasetModel::attach);
    attach();
}

void DatasetModel::attach()
{
    for (const auto& c : m_conns)
        disconnect(c);
    m_conns.clear();
    m_attached = dataset();
    if (db::Dataset* ds = m_attached) {
        auto resetAll = [this] {
            beginResetModel();
            rebuildAutomatic();
            endResetModel();
            emit reset();
        };
        m_conns << connect(ds, &db::Dataset::rowsReset, this, resetAll);
        m_conns << connect(ds, &db::Dataset::rowInserted, this, resetAll);
        m_conns << connect(ds, &db::Dataset::rowRemoved, this, resetAll);
        m_conns << connect(ds, &db::Dataset::rowChanged, this, [this](int row) {
            if (row >= 0 && row < rowCount() && columnCount() > 0)
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
    }
    beginResetModel();
    rebuildAutomatic();
    endResetModel();
    emit reset();
}

void DatasetModel::rebuildAutomatic()
{
    if (!m_auto)
        return;
    m_columns.clear();
    db::Dataset* ds = dataset();
    if (!ds || !ds->isActive())
        return;
    for (int i = 0; i < ds->fieldCount(); ++i) {
        const QString f = ds->fieldNames().value(i);
        if (f != QLatin1String("ROWID"))
            m_columns.push_back({f, columnTitle(ds->fieldDatabaseName(i)), 0, true, false});
    }
}

void DatasetModel::setColumns(const QVector<GridColumn>& cols)
{
    beginResetModel();
    m_auto = cols.isEmpty();
    m_columns = cols;
    rebuildAutomatic();
    endResetModel();
    emit reset();
}

int DatasetModel::fieldIndexOf(int column) const
{
    db::Dataset* ds = dataset();
    if (!ds || column < 0 || column >= m_columns.size())
        return -1;
    return ds->fieldIndex(m_columns[column].field);
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    db::Dataset* ds = dataset();
    return parent.isValid() || !ds || !ds->isActive() ? 0 : ds->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    db::Dataset* ds = dataset();
    const int fi = fieldIndexOf(index.column());
    if (!ds || fi < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return ds->textAt(index.row(), fi);
    case Qt::UserRole:
        return ds->valueAt(index.row(), fi);
    case Qt::TextAlignmentRole: {
        const db::FieldType t = ds->fieldType(fi);
        if (t == db::FieldType::Integer || t == db::FieldType::Double)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, o, role);
    const GridColumn& c = m_columns[section];
    return c.caption.isEmpty() ? c.field : c.caption;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_editable && index.column() < m_columns.size() && !m_columns[index.column()].readOnly
        && fieldIndexOf(index.column()) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    db::Dataset* ds = dataset();
    const int fi = fieldIndexOf(index.column());
    if (role != Qt::EditRole || !ds || fi < 0)
        return false;
    return guard(this, [&] {
        if (ds->currentRow() != index.row())
            ds->moveTo(index.row());
        const db::Field f = ds->field(fi);
        if (!ds->isEditing() && f.asString() == value.toString())
            return;   // nothing changed: no edit
        if (ds->fieldReadOnly(f.name()))
            throw db::Error(QStringLiteral("O campo \"%1\" não pode ser alterado.").arg(f.name()));
        ds->edit();
        ds->setValue(f.name(), value);
    });
}

// ---------------------------------------------------------------------------------------------
// DBGrid

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), m_model(new DatasetModel(this))
{
    setModel(m_model);
    setEditable(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const QString f = fieldOf(section);
        if (!f.isEmpty())
            emit titleClicked(f);
    });
    connect(m_model, &DatasetModel::reset, this, [this] {
        applyColumnWidths();
        showDatasetRow();
    });
}

void DBGrid::setDataSource(DataSource* ds)
{
    if (dataSource())
        disconnect(dataSource(), &DataSource::datasetChanged, this, nullptr);
    m_model->setDataSource(ds);
    auto follow = [this] {
        disconnect(m_follow);
        if (db::Dataset* d = dataset())
            m_follow = connect(d, &db::Dataset::currentChanged, this, [this] { showDatasetRow(); });
        showDatasetRow();
    };
    follow();
    if (ds)
        connect(ds, &DataSource::datasetChanged, this, follow);
}

void DBGrid::addColumn(const QString& field, const QString& caption, int width)
{
    QVector<GridColumn> cols = m_model->automaticColumns() ? QVector<GridColumn>() : m_model->columns();
    cols.push_back({field.toUpper(), caption, width, true, false});
    m_model->setColumns(cols);
}

void DBGrid::setColumns(const QVector<GridColumn>& cols)
{
    QVector<GridColumn> up = cols;
    for (GridColumn& c : up)
        c.field = c.field.toUpper();
    m_model->setColumns(up);
}

QString DBGrid::fieldOf(int column) const { return m_model->columns().value(column).field; }

int DBGrid::columnOf(const QString& field) const
{
    const auto& cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field == field.toUpper())
            return i;
    return -1;
}

void DBGrid::setEditable(bool e)
{
    m_model->setEditable(e);
    setSelectionBehavior(e ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setReadOnly(m_readOnly);
}

void DBGrid::setReadOnly(bool r)
{
    m_readOnly = r;
    setEditTriggers(m_model->isEditable() && !r
                        ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                        : QAbstractItemView::NoEditTriggers);
}

void DBGrid::applyColumnWidths()
{
    const auto& cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i) {
        // A column is never narrower than its title, in whatever language it shows.
        if (cols[i].width > 0)
            setColumnWidth(i, std::max(cols[i].width, horizontalHeader()->sectionSizeHint(i)));
        setColumnHidden(i, !cols[i].visible);
    }
}

void DBGrid::showDatasetRow()
{
    db::Dataset* ds = dataset();
    if (!ds || m_syncing)
        return;
    m_syncing = true;
    const int row = ds->currentRow();
    if (row >= 0 && row < m_model->rowCount()) {
        int col = currentIndex().isValid() ? currentIndex().column() : 0;
        while (col < m_model->columnCount() && isColumnHidden(col))
            ++col;
        if (col >= m_model->columnCount())
            col = 0;
        const QModelIndex idx = m_model->index(row, col);
        setCurrentIndex(idx);
        scrollTo(idx);
    } else {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    }
    m_syncing = false;
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    db::Dataset* ds = dataset();
    if (m_syncing || !ds || !current.isValid() || current.row() == ds->currentRow())
        return;
    // The user moved to another row: the dataset follows (posting an edited row first).
    if (!guard(this, [&] { ds->moveTo(current.row()); }))
        showDatasetRow();
}

void DBGrid::moveToNextColumn()
{
    const int n = m_model->columnCount();
    if (n == 0)
        return;
    const QModelIndex cur = currentIndex();
    const int row = cur.isValid() ? cur.row() : qMax(0, dataset() ? dataset()->currentRow() : 0);
    int col = cur.isValid() ? cur.column() : -1;
    for (int step = 0; step < n; ++step) {
        col = (col + 1) % n;
        if (!isColumnHidden(col))
            break;
    }
    if (row < m_model->rowCount())
        setCurrentIndex(m_model->index(row, col));
}

QString DBGrid::currentField() const
{
    return currentIndex().isValid() ? fieldOf(currentIndex().column()) : QString();
}

void DBGrid::setSortIndicatorField(const QString& field, bool ascending)
{
    m_sortField = field.toUpper();
    m_sortAscending = ascending;
    const int col = columnOf(field);
    horizontalHeader()->setSortIndicatorShown(col >= 0);
    if (col >= 0)
        horizontalHeader()->setSortIndicator(col, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void DBGrid::keyPressEvent(QKeyEvent* e)
{
    db::Dataset* ds = dataset();
    if (e->key() == Qt::Key_Escape && ds && ds->isEditing() && isEditable() && state() != EditingState) {
        guard(this, [ds] { ds->cancel(); });
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

} // namespace ui
