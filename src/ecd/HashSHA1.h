#pragma once
#include <QString>

namespace ecd {

// SHA-1 digest of a text taken in its two-byte form (UTF-16, low byte first, no terminator), as
// 40 lowercase hexadecimal digits. The ECD record I012 carries it as COD_HASH_AUX.
QString HashSHA1(const QString& text);

} // namespace ecd
