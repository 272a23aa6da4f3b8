#include "GeradoresEcf.h"

namespace ecf {

std::unique_ptr<TF_ExportacaoECF_9> GeradorEcf(const QString& versao, db::Connection& c)
{
    if (versao == QLatin1String("0001"))
        return std::make_unique<TF_ExportacaoECF>(c);
    if (versao == QLatin1String("0002"))
        return std::make_unique<TF_ExportacaoECF_2>(c);
    if (versao == QLatin1String("0003"))
        return std::make_unique<TF_ExportacaoECF_3>(c);
    if (versao == QLatin1String("0004"))
        return std::make_unique<TF_ExportacaoECF_4>(c);
    if (versao == QLatin1String("0005"))
        return std::make_unique<TF_ExportacaoECF_5>(c);
    if (versao == QLatin1String("0006"))
        return std::make_unique<TF_ExportacaoECF_6>(c);
    if (versao == QLatin1String("0007"))
        return std::make_unique<TF_ExportacaoECF_7>(c);
    if (versao == QLatin1String("0008"))
        return std::make_unique<TF_ExportacaoECF_8>(c);
    if (versao == QLatin1String("0009"))
        return std::make_unique<TF_ExportacaoECF_9>(c);
    return nullptr;
}

} // namespace ecf
