#pragma once
// A grid over a dataset: a QAbstractTableModel over the dataset's rows and a table view whose
// current row is the dataset's current row. Read-only by default; an editable grid edits the
// dataset in place (a cell change puts the row into edit; leaving the row posts it).
//
//   auto* grid = new ui::DBGrid(this);
//   grid->setDataSource(&DS_MainTable);
//   grid->addColumn("ID_APURACAO_CONTABIL", "Chave Apuração", 90);
//   ui::connectGuarded(grid, &ui::DBGrid::titleClicked, this, [this](const QString& f) { CliqueTitulo(f); });
#include "DataControls.h"

#include <QAbstractTableModel>
#include <QTableView>

namespace ui {

// The title of a column as the query spells it (upper case for names PostgreSQL folded).
QString columnTitle(const QString& databaseName);

struct GridColumn {
    QString field;
    QString caption;     // empty: the field name
    int width = 0;       // 0: the view's default
    bool visible = true;
    bool readOnly = false;
};

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(QObject* parent = nullptr);
    void setDataSource(DataSource* ds);
    DataSource* dataSource() const { return m_source; }
    db::Dataset* dataset() const { return m_source ? m_source->dataset() : nullptr; }
    // No columns given: every field of the dataset but ROWID, as it comes.
    void setColumns(const QVector<GridColumn>& cols);
    const QVector<GridColumn>& columns() const { return m_columns; }
    bool automaticColumns() const { return m_auto; }
    int fieldIndexOf(int column) const;   // -1 when the dataset lacks it
    void setEditable(bool e) { m_editable = e; }
    bool isEditable() const { return m_editable; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void reset();

private:
    void attach();
    void rebuildAutomatic();
    QPointer<DataSource> m_source;
    QPointer<db::Dataset> m_attached;
    QList<QMetaObject::Connection> m_conns;
    QVector<GridColumn> m_columns;
    bool m_auto = true;
    bool m_editable = false;
};

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    void setDataSource(DataSource* ds);
    DataSource* dataSource() const { return m_model->dataSource(); }
    db::Dataset* dataset() const { return m_model->dataset(); }
    DatasetModel* datasetModel() const { return m_model; }
    void addColumn(const QString& field, const QString& caption = {}, int width = 0);
    void setColumns(const QVector<GridColumn>& cols);
    const QVector<GridColumn>& columns() const { return m_model->columns(); }
    // Field of a column (view order).
    QString fieldOf(int column) const;
    int columnOf(const QString& field) const;

    void setEditable(bool e);
    bool isEditable() const { return m_model->isEditable(); }
    // The no-update mode and the windows' locks: nothing can be edited in the grid.
    void setReadOnly(bool r);
    bool isReadOnly() const { return m_readOnly; }

    // Enter in a grid: the next column, from the last one back to the first.
    void moveToNextColumn();
    QString currentField() const;

    // The ordering shown by the titles (the toolkit grid's sort state).
    void setSortIndicatorField(const QString& field, bool ascending);
    QString sortedField() const { return m_sortField; }
    bool sortedAscending() const { return m_sortAscending; }

signals:
    void titleClicked(const QString& field);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void applyColumnWidths();
    void showDatasetRow();
    DatasetModel* m_model;
    QMetaObject::Connection m_follow;
    bool m_readOnly = false;
    bool m_syncing = false;
    QString m_sortField;
    bool m_sortAscending = true;
};

} // namespace ui
