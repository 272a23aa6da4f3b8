#pragma once
// The ECF generators of the earlier layouts, one class per layout as the closing window names them:
// each is the 0009 generator with its layout's rules (LayoutRules.h) and record table (the layout
// registry). GeradorEcf makes the generator of a layout version.
#include "TF_ExportacaoECF_9.h"

#include <memory>

namespace ecf {

// Layout 0001 (calendar year 2014).
class TF_ExportacaoECF : public TF_ExportacaoECF_9 {
public:
    explicit TF_ExportacaoECF(db::Connection& c = db::Connection::dataBase()) : TF_ExportacaoECF_9("0001", c) {}
};

// Layouts 0002 (2015) to 0008 (2021).
template <int N>
class TF_ExportacaoECF_N : public TF_ExportacaoECF_9 {
public:
    explicit TF_ExportacaoECF_N(db::Connection& c = db::Connection::dataBase())
        : TF_ExportacaoECF_9(QString("%1").arg(N, 4, 10, QLatin1Char('0')), c)
    {
    }
};
using TF_ExportacaoECF_2 = TF_ExportacaoECF_N<2>;
using TF_ExportacaoECF_3 = TF_ExportacaoECF_N<3>;
using TF_ExportacaoECF_4 = TF_ExportacaoECF_N<4>;
using TF_ExportacaoECF_5 = TF_ExportacaoECF_N<5>;
using TF_ExportacaoECF_6 = TF_ExportacaoECF_N<6>;
using TF_ExportacaoECF_7 = TF_ExportacaoECF_N<7>;
using TF_ExportacaoECF_8 = TF_ExportacaoECF_N<8>;

// The generator of a layout version ("0001" .. "0009"); null for any other text.
std::unique_ptr<TF_ExportacaoECF_9> GeradorEcf(const QString& versao, db::Connection& c = db::Connection::dataBase());

} // namespace ecf
