#include "CellFormat.h"

#include <QLocale>

namespace consolidacao {

QString CellFormat::moneyText(const QVariant& v, const QString& suffix)
{
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return QString();
    bool ok = false;
    const double d = v.toString().replace(',', '.').toDouble(&ok);
    if (!ok)
        return v.toString();
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    return brasil.toString(d, 'f', 2) + suffix;
}

void CellFormat::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (text)
        option->text = text(index.row());
    else if (money)
        option->text = moneyText(index.data(Qt::UserRole), suffix);
    if (alert && alert(index.row())) {
        option->palette.setColor(QPalette::Text, Qt::red);
        option->palette.setColor(QPalette::HighlightedText, Qt::red);
        option->font.setBold(true);
    }
}

} // namespace consolidacao
