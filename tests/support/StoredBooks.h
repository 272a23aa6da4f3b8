#pragma once
// The books a closing keeps, as the tests read and set them: through sped::storedBook and
// sped::storeBook, the one way in and out of the stored books, on the test's database.
#include "sped/GenerationRun.h"

#include <QBuffer>

namespace testsupport {

// The closing's stored book; null when none is stored.
inline QVariant storedBook(double closingId, sped::Book book)
{
    return sped::storedBook(db::Connection::dataBase(), qint64(closingId), book);
}

// Stores `bytes` as the closing's book, as a complete generation would.
inline void storeBook(double closingId, sped::Book book, QByteArray bytes)
{
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    sped::storeBook(db::Connection::dataBase(), qint64(closingId), book, source);
}

} // namespace testsupport
