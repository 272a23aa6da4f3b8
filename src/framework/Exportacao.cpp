#include "Exportacao.h"

#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>

#include <xlsxwriter.h>

namespace fw {

namespace {

QVariant nativeValue(const QVariant& v, db::FieldType t)
{
    if (v.isNull())
        return QVariant();
    switch (t) {
    case db::FieldType::Integer:
    case db::FieldType::Double:
    case db::FieldType::Boolean:
        return v.toDouble();
    case db::FieldType::Date:
        return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    case db::FieldType::DateTime:
        return v.toDateTime();
    case db::FieldType::Blob:
        return QVariant();
    default:
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::Double)
            return v;
        return db::Dataset::displayText(v, t);
    }
}

} // namespace

Planilha planilhaDoGrid(const ui::DBGrid& grid)
{
    Planilha p;
    const db::Dataset* ds = grid.dataset();
    QVector<int> fields;
    for (int c = 0; c < grid.columns().size(); ++c) {
        if (grid.isColumnHidden(c) || !grid.columns()[c].visible)
            continue;
        const int fi = ds ? ds->fieldIndex(grid.fieldOf(c)) : -1;
        if (fi < 0)
            continue;
        p.titulos << grid.datasetModel()->headerData(c, Qt::Horizontal).toString();
        fields << fi;
    }
    if (!ds || !ds->isActive())
        return p;
    for (int r = 0; r < ds->recordCount(); ++r) {
        QVariantList row;
        for (int fi : fields)
            row << nativeValue(ds->valueAt(r, fi), ds->fieldType(fi));
        p.linhas << row;
    }
    return p;
}

Planilha planilhaDoDataset(const db::Dataset& ds)
{
    Planilha p;
    if (!ds.isActive())
        return p;
    for (int i = 0; i < ds.fieldCount(); ++i)
        p.titulos << ui::columnTitle(ds.fieldDatabaseName(i));
    for (int r = 0; r < ds.recordCount(); ++r) {
        QVariantList row;
        for (int i = 0; i < ds.fieldCount(); ++i)
            row << nativeValue(ds.valueAt(r, i), ds.fieldType(i));
        p.linhas << row;
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// Excel 2007 through libxlsxwriter

namespace {

void gravaXlsx(const QString& caminho, const Planilha& p)
{
    const QByteArray path = QFile::encodeName(caminho);
    lxw_workbook* wb = workbook_new(path.constData());
    if (!wb)
        throw db::Error(QStringLiteral("Não foi possível criar o arquivo \"%1\".").arg(caminho));
    const QByteArray sheetName = p.nome.left(31).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.constData());
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    for (int c = 0; c < p.titulos.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), p.titulos[c].toUtf8().constData(), nullptr);
    for (int r = 0; r < p.linhas.size(); ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        const QVariantList& cells = p.linhas[r];
        for (int c = 0; c < cells.size(); ++c) {
            const QVariant& v = cells[c];
            const lxw_col_t col = lxw_col_t(c);
            if (v.isNull())
                continue;
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Int:
            case QMetaType::LongLong:
                worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
                break;
            case QMetaType::QDate: {
                const QDate d = v.toDate();
                lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(ws, row, col, &dt, date);
                break;
            }
            case QMetaType::QDateTime: {
                const QDateTime d = v.toDateTime();
                lxw_datetime dt = {d.date().year(), d.date().month(), d.date().day(),
                                   d.time().hour(), d.time().minute(), double(d.time().second())};
                worksheet_write_datetime(ws, row, col, &dt, dateTime);
                break;
            }
            default:
                worksheet_write_string(ws, row, col, v.toString().toUtf8().constData(), nullptr);
            }
        }
    }
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        throw db::Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                            .arg(caminho, QString::fromUtf8(lxw_strerror(err))));
}

// ---------------------------------------------------------------------------------------------
// Excel 97: BIFF8 records in the "Workbook" stream of a compound file

class Bytes {
public:
    QByteArray data;
    void u8(int v) { data.append(char(v & 0xFF)); }
    void u16(int v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(quint32 v)
    {
        u16(int(v & 0xFFFF));
        u16(int(v >> 16));
    }
    void f64(double d)
    {
        char b[8];
        qToLittleEndian(d, b);
        data.append(b, 8);
    }
    void raw(const QByteArray& b) { data.append(b); }
    void hex(const char* h) { data.append(QByteArray::fromHex(h)); }
    int size() const { return int(data.size()); }
};

// A BIFF8 record: type, length, payload.
void record(Bytes& out, int type, const QByteArray& payload)
{
    out.u16(type);
    out.u16(int(payload.size()));
    out.raw(payload);
}

// Characters of a text: one byte each when all fit in Latin-1, else UTF-16.
QByteArray unicodeChars(const QString& s, bool& wide)
{
    wide = false;
    for (QChar c : s)
        if (c.unicode() > 0xFF) {
            wide = true;
            break;
        }
    QByteArray b;
    if (wide) {
        for (QChar c : s) {
            b.append(char(c.unicode() & 0xFF));
            b.append(char(c.unicode() >> 8));
        }
    } else {
        b = s.toLatin1();
    }
    return b;
}

// XLUnicodeString with a 1- or 2-byte length.
QByteArray unicodeString(const QString& s, int lengthBytes)
{
    bool wide = false;
    const QByteArray chars = unicodeChars(s, wide);
    Bytes b;
    if (lengthBytes == 1)
        b.u8(int(s.size()));
    else
        b.u16(int(s.size()));
    b.u8(wide ? 1 : 0);
    b.raw(chars);
    return b.data;
}

constexpr int XfGeneral = 15;
constexpr int XfDate = 16;
constexpr int XfDateTime = 17;
// Days since 30/12/1899 (Excel's serial dates).
double serial(const QDateTime& dt)
{
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    return double(days) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QByteArray workbookStream(const Planilha& p)
{
    const int columns = int(p.titulos.size());
    const int rows = int(p.linhas.size()) + 1;
    if (rows > 65536 || columns > 256)
        throw db::Error(QStringLiteral("O grid tem mais linhas ou colunas do que o formato XLS comporta (65536 linhas, 256 colunas)."));
    auto bof = [](int kind) {
        Bytes b;
        b.u16(0x0600);
        b.u16(kind);
        b.u16(0x0DBB);
        b.u16(0x07CC);
        b.u32(0);
        b.u32(0x00000006);
        return b.data;
    };
    Bytes globals;
    record(globals, 0x0809, bof(0x0005));
    {
        Bytes b;
        b.u16(0x04B0);   // UTF-16
        record(globals, 0x0042, b.data);
    }
    {
        Bytes b;
        b.u16(0); b.u16(0); b.u16(0x3A5C); b.u16(0x23BE); b.u16(0x0038);
        b.u16(0); b.u16(0); b.u16(1); b.u16(0x0258);
        record(globals, 0x003D, b.data);
    }
    for (int i = 0; i < 4; ++i) {
        Bytes b;
        b.u16(200); b.u16(0); b.u16(0x7FFF); b.u16(400); b.u16(0);
        b.u8(0); b.u8(0); b.u8(0); b.u8(0);
        b.raw(unicodeString(QStringLiteral("Arial"), 1));
        record(globals, 0x0031, b.data);
    }
    auto format = [&](int index, const QString& text) {
        Bytes b;
        b.u16(index);
        b.raw(unicodeString(text, 2));
        record(globals, 0x041E, b.data);
    };
    format(164, QStringLiteral("dd/mm/yyyy"));
    format(165, QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    // Fifteen style formats, then the cell formats: general, date, date and time.
    for (int i = 0; i < 15; ++i)
        record(globals, 0x00E0, QByteArray::fromHex("00000000F5FF200000F40000000000000000C020"));
    record(globals, 0x00E0, QByteArray::fromHex("000000000100200000000000000000000000C020"));
    record(globals, 0x00E0, QByteArray::fromHex("0000A4000100200000040000000000000000C020"));
    record(globals, 0x00E0, QByteArray::fromHex("0000A5000100200000040000000000000000C020"));
    record(globals, 0x0293, QByteArray::fromHex("008000FF"));
    // The sheet's position is known once the globals are complete.
    const QByteArray sheetName = unicodeString(p.nome.left(31), 1);
    const int boundSheetAt = globals.size();
    {
        Bytes b;
        b.u32(0);
        b.u16(0);
        b.raw(sheetName);
        record(globals, 0x0085, b.data);
    }
    record(globals, 0x000A, {});
    const quint32 sheetOffset = quint32(globals.size());
    qToLittleEndian(sheetOffset, globals.data.data() + boundSheetAt + 4);

    Bytes sheet;
    record(sheet, 0x0809, bof(0x0010));
    {
        Bytes b;
        b.u32(0);
        b.u32(quint32(rows));
        b.u16(0);
        b.u16(columns);
        b.u16(0);
        record(sheet, 0x0200, b.data);
    }
    auto number = [&](int r, int c, double v, int xf) {
        Bytes b;
        b.u16(r); b.u16(c); b.u16(xf); b.f64(v);
        record(sheet, 0x0203, b.data);
    };
    auto label = [&](int r, int c, const QString& text) {
        // A record holds at most 8224 bytes: longer texts are cut.
        bool wide = false;
        unicodeChars(text, wide);
        const QString t = text.left(wide ? 4100 : 8200);
        Bytes b;
        b.u16(r); b.u16(c); b.u16(XfGeneral);
        b.raw(unicodeString(t, 2));
        record(sheet, 0x0204, b.data);
    };
    for (int c = 0; c < columns; ++c)
        label(0, c, p.titulos[c]);
    for (int r = 0; r < p.linhas.size(); ++r) {
        const QVariantList& cells = p.linhas[r];
        for (int c = 0; c < cells.size() && c < columns; ++c) {
            const QVariant& v = cells[c];
            if (v.isNull())
                continue;
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Int:
            case QMetaType::LongLong:
                number(r + 1, c, v.toDouble(), XfGeneral);
                break;
            case QMetaType::QDate:
                number(r + 1, c, serial(QDateTime(v.toDate(), QTime(0, 0))), XfDate);
                break;
            case QMetaType::QDateTime:
                number(r + 1, c, serial(v.toDateTime()), XfDateTime);
                break;
            default:
                label(r + 1, c, v.toString());
            }
        }
    }
    record(sheet, 0x023E, QByteArray::fromHex("B60600000000400000000000000000000000"));
    record(sheet, 0x000A, {});
    return globals.data + sheet.data;
}

// The compound file (version 3, 512-byte sectors) holding one stream "Workbook".
QByteArray compoundFile(QByteArray stream)
{
    constexpr int Sector = 512;
    constexpr quint32 EndOfChain = 0xFFFFFFFE, FatSect = 0xFFFFFFFD, DifSect = 0xFFFFFFFC,
                      FreeSect = 0xFFFFFFFF, NoStream = 0xFFFFFFFF;
    // At least 4096 bytes, so the stream never goes to the mini stream.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    if (stream.size() % Sector)
        stream.append(QByteArray(Sector - stream.size() % Sector, '\0'));
    const int streamSectors = int(stream.size() / Sector);
    int fatSectors = 1, difatSectors = 0;
    for (;;) {
        const int total = streamSectors + 1 + fatSectors + difatSectors;
        const int needFat = (total + 127) / 128;
        const int needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const int dirSector = streamSectors;
    const int firstFat = dirSector + 1;
    const int firstDifat = firstFat + fatSectors;

    QVector<quint32> fat(fatSectors * 128, FreeSect);
    for (int i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? quint32(i + 1) : EndOfChain;
    fat[dirSector] = EndOfChain;
    for (int i = 0; i < fatSectors; ++i)
        fat[firstFat + i] = FatSect;
    for (int i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = DifSect;

    Bytes h;
    h.hex("D0CF11E0A1B11AE1");
    h.raw(QByteArray(16, '\0'));
    h.u16(0x003E); h.u16(0x0003); h.u16(0xFFFE); h.u16(9); h.u16(6);
    h.raw(QByteArray(6, '\0'));
    h.u32(0);
    h.u32(quint32(fatSectors));
    h.u32(quint32(dirSector));
    h.u32(0);
    h.u32(4096);
    h.u32(EndOfChain);
    h.u32(0);
    h.u32(difatSectors ? quint32(firstDifat) : EndOfChain);
    h.u32(quint32(difatSectors));
    for (int i = 0; i < 109; ++i)
        h.u32(i < fatSectors ? quint32(firstFat + i) : FreeSect);

    auto entry = [](Bytes& d, const QString& name, int type, quint32 child, quint32 start, quint32 size) {
        QByteArray n(64, '\0');
        for (int i = 0; i < name.size(); ++i) {
            n[2 * i] = char(name[i].unicode() & 0xFF);
            n[2 * i + 1] = char(name[i].unicode() >> 8);
        }
        d.raw(n);
        d.u16(name.isEmpty() ? 0 : int(2 * (name.size() + 1)));
        d.u8(type);
        d.u8(name.isEmpty() ? 0 : 1);
        d.u32(NoStream);
        d.u32(NoStream);
        d.u32(child);
        d.raw(QByteArray(16 + 4 + 16, '\0'));
        d.u32(start);
        d.u32(size);
        d.u32(0);
    };
    Bytes dir;
    entry(dir, QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    entry(dir, QStringLiteral("Workbook"), 2, NoStream, 0, quint32(stream.size()));
    entry(dir, QString(), 0, NoStream, 0, 0);
    entry(dir, QString(), 0, NoStream, 0, 0);

    QByteArray out = h.data;
    out.append(stream);
    out.append(dir.data);
    Bytes f;
    for (quint32 v : fat)
        f.u32(v);
    out.append(f.data);
    for (int i = 0; i < difatSectors; ++i) {
        Bytes d;
        for (int k = 0; k < 127; ++k) {
            const int fatIndex = 109 + i * 127 + k;
            d.u32(fatIndex < fatSectors ? quint32(firstFat + fatIndex) : FreeSect);
        }
        d.u32(i + 1 < difatSectors ? quint32(firstDifat + i + 1) : EndOfChain);
        out.append(d.data);
    }
    return out;
}

} // namespace

QByteArray xlsBytes(const Planilha& p) { return compoundFile(workbookStream(p)); }

void gravaPlanilha(const QString& caminho, const Planilha& p, FormatoPlanilha formato)
{
    if (formato == FormatoPlanilha::Xls) {
        const QByteArray bytes = xlsBytes(p);
        QSaveFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw db::Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(caminho, f.errorString()));
        return;
    }
    // Written beside the target and put in its place once complete.
    const QString temp = caminho + QStringLiteral(".tmp");
    QFile::remove(temp);
    try {
        gravaXlsx(temp, p);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    QFile::remove(caminho);
    if (!QFile::rename(temp, caminho)) {
        QFile::remove(temp);
        throw db::Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(caminho));
    }
}

} // namespace fw

QString SelecionaArquivoExportacao()
{
    const QString file = ui::Dialogs::saveFile(QStringLiteral("Exportar dados do grid"),
                                               QStringLiteral("Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS"));
    if (file.isEmpty())
        return QString();
    if (QFileInfo::exists(file)
        && ui::Dialogs::confirmation(QStringLiteral("Arquivo já existe. Deseja substituí-lo?"),
                                     ui::Answer::Yes | ui::Answer::No)
               != ui::Answer::Yes)
        return QString();
    return file;
}

void ExportaGridExcel(ui::DBGrid* grid)
{
    const QString file = SelecionaArquivoExportacao();
    if (file.isEmpty() || !grid)
        return;
    const QString ext = QFileInfo(file).suffix().toUpper();
    fw::FormatoPlanilha formato;
    if (ext == QLatin1String("XLS"))
        formato = fw::FormatoPlanilha::Xls;
    else if (ext == QLatin1String("XLSX"))
        formato = fw::FormatoPlanilha::Xlsx;
    else
        throw db::Error(QStringLiteral("Extensão de arquivo não suportada!"));
    fw::gravaPlanilha(file, fw::planilhaDoGrid(*grid), formato);
    ui::Dialogs::information(QStringLiteral("Exportação do grid concluída."));
}
