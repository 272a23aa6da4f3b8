#include "CampoCnpjCpf.h"

#include "platform/db/Error.h"
#include "platform/hostdb/Session.h"
#include "platform/ui/Dialogs.h"

#include <QValidator>

namespace closing {

namespace msg {
const char* const DigitosCnpjCpf = "Atenção! Para CNPJ preencha com 14 digitos, para CPF preencha com 11 digitos.";
}

QString MascaraDeExibicao(const QString& mascaraHost)
{
    const QString m = mascaraHost.section(';', 0, 0);
    return m.isEmpty() ? QString() : m + ";_";
}

namespace {

// The box's check in every state: digits only while it shows no mask; under a mask the mask itself
// admits only digits in its places.
class DigitosOuMascara : public QValidator {
public:
    explicit DigitosOuMascara(QLineEdit* caixa) : QValidator(caixa), m_caixa(caixa) {}
    State validate(QString& texto, int&) const override
    {
        if (!m_caixa->inputMask().isEmpty())
            return Acceptable;
        for (const QChar c : texto)
            if (c < '0' || c > '9')
                return Invalid;
        return Acceptable;
    }

private:
    QLineEdit* m_caixa;
};

} // namespace

CampoCnpjCpf::CampoCnpjCpf(ui::DBEdit* campo, const QString& mascaraCpf, const QString& mascaraCnpj)
    : QObject(campo), m_campo(campo), m_cpf(mascaraCpf), m_cnpj(mascaraCnpj)
{
    campo->setValidator(new DigitosOuMascara(campo));
    campo->onEnter = [this] { entrada(); };
    campo->onExit = [this] { saida(); };
    // Shown anew (another closing, a cancelled change): the mask of the value shown, or the digits
    // alone while the user is in the box.
    connect(campo->link(), &ui::FieldLink::reload, this, [this] {
        if (m_campo->hasFocus())
            entrada();
        else
            aplicaMascara();
    });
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
}

void CampoCnpjCpf::saida()
{
    const QString lido = m_campo->link()->value().toString();
    const QString valor = hostdb::digitsOnly(lido);
    db::Dataset* ds = m_campo->link()->dataset();
    const bool editando = ds && ds->isEditing();
    if (editando && !valor.isEmpty() && valor.size() != 11 && valor.size() != 14) {
        ui::Dialogs::warning(QString::fromUtf8(msg::DigitosCnpjCpf));
        throw db::Abort();
    }
    // The field keeps the digits, whatever the box showed (the mask's separators included).
    if (editando && lido != valor && !m_campo->isReadOnly())
        m_campo->link()->write(valor.isEmpty() ? QVariant() : QVariant(valor));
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
