#include "CampoCnpjCpf.h"

#include "platform/db/Error.h"
#include "platform/hostdb/Session.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpressionValidator>

namespace closing {

namespace msg {
const char* const DigitosCnpjCpf = "Atenção! Para CNPJ preencha com 14 digitos, para CPF preencha com 11 digitos.";
}

QString MascaraDeExibicao(const QString& mascaraHost)
{
    const QString m = mascaraHost.section(';', 0, 0);
    return m.isEmpty() ? QString() : m + ";_";
}

CampoCnpjCpf::CampoCnpjCpf(ui::DBEdit* campo, const QString& mascaraCpf, const QString& mascaraCnpj)
    : QObject(campo), m_campo(campo), m_cpf(mascaraCpf), m_cnpj(mascaraCnpj)
{
    campo->onEnter = [this] { entrada(); };
    campo->onExit = [this] { saida(); };
}

void CampoCnpjCpf::setMascaras(const QString& mascaraCpf, const QString& mascaraCnpj)
{
    m_cpf = mascaraCpf;
    m_cnpj = mascaraCnpj;
}

void CampoCnpjCpf::entrada()
{
    const QString digitos = hostdb::digitsOnly(m_campo->text());
    m_campo->setInputMask(QString());
    m_campo->setText(digitos);
    m_campo->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_campo));
}

void CampoCnpjCpf::saida()
{
    const QString valor = hostdb::digitsOnly(m_campo->link()->value().toString());
    db::Dataset* ds = m_campo->link()->dataset();
    if (ds && ds->isEditing() && !valor.isEmpty() && valor.size() != 11 && valor.size() != 14) {
        ui::Dialogs::warning(QString::fromUtf8(msg::DigitosCnpjCpf));
        throw db::Abort();
    }
    if (const QValidator* v = m_campo->validator()) {
        m_campo->setValidator(nullptr);
        delete v;
    }
    aplicaMascara();
}

void CampoCnpjCpf::aplicaMascara()
{
    const QString valor = hostdb::digitsOnly(m_campo->link()->value().toString());
    const QString mascara = valor.isEmpty() ? QString() : MascaraDeExibicao(valor.size() < 12 ? m_cpf : m_cnpj);
    m_campo->setInputMask(mascara);
    m_campo->setText(valor);
}

} // namespace closing
