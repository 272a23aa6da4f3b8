#pragma once
// How a grid column of the consolidation and closing windows shows its cells, beyond the plain
// text of the field: amounts as "#,0.00" (thousands dot, decimal comma) with an optional suffix
// ("%"), a text computed from the row, and rows painted red and bold.
//
//   auto* f = new consolidacao::CellFormat(grid);
//   f->money = true;
//   grid->setItemDelegateForColumn(grid->columnOf("VALOR"), f);
#include <QStyledItemDelegate>
#include <functional>

namespace consolidacao {

class CellFormat : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CellFormat(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    bool money = false;           // the value as an amount with two decimals
    QString suffix;               // appended to a non-empty amount
    // The text of a cell from its row (the model's row); empty function: the field's text.
    std::function<QString(int row)> text;
    // True for rows shown red and bold.
    std::function<bool(int row)> alert;

    // The text the cell shows for a value (for tests and the other formats).
    static QString moneyText(const QVariant& v, const QString& suffix = {});

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace consolidacao
