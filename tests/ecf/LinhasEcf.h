#pragma once
// Reading an ECF file in the tests: its lines, the lines of one record type, and the agreement of
// block 9 and of the block closing records with the lines actually written.
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <gtest/gtest.h>

// A file's bytes (empty when it cannot be read).
inline QByteArray le(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList filtra(const QStringList& linhas, const QString& registro)
{
    QStringList out;
    for (const QString& l : linhas)
        if (l.startsWith("|" + registro + "|"))
            out << l;
    return out;
}

// Block 9 agrees with the file: each 9900 count, 9990 and 9999.
inline void confereBloco9(const QStringList& linhas)
{
    QHash<QString, int> reais;
    for (const QString& l : linhas)
        ++reais[l.section('|', 1, 1)];
    int linhas9900 = 0;
    for (const QString& l : filtra(linhas, "9900")) {
        ++linhas9900;
        EXPECT_EQ(l.section('|', 3, 3).toInt(), reais.value(l.section('|', 2, 2))) << l.toStdString();
        EXPECT_TRUE(l.endsWith("|||")) << l.toStdString();
    }
    EXPECT_EQ(linhas9900, reais.size()) << "one 9900 per record type of the file, 9900, 9990 and 9999 included";
    EXPECT_EQ(linhas.last(), QString("|9999|%1|").arg(linhas.size()));
    EXPECT_EQ(linhas.at(linhas.size() - 2), QString("|9990|%1|").arg(linhas9900 + 3));
}

// Every block closing record counts its block's lines, itself included.
inline void confereFechamentos(const QStringList& linhas)
{
    int inicio = 0;
    for (int i = 0; i < linhas.size(); ++i) {
        const QString reg = linhas[i].section('|', 1, 1);
        if (reg.endsWith("990") && reg != "9990") {
            EXPECT_EQ(linhas[i].section('|', 2, 2).toInt(), i - inicio + 1) << linhas[i].toStdString();
            inicio = i + 1;
        }
    }
}
