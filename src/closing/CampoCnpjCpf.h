#pragma once
// A tax-number box of the closing (signatories, verification-term responsible): digits only while
// typing, 11 (CPF) or 14 (CNPJ) digits on leaving, and the host's edit mask for showing. The field
// keeps the digits.
#include "platform/ui/DataControls.h"

#include <QString>

namespace closing {

namespace msg {
extern const char* const DigitosCnpjCpf;
}

// The host's mask "99.999.999/9999-99;0;_" as a display mask of Qt ("99.999.999/9999-99;_").
QString MascaraDeExibicao(const QString& mascaraHost);

class CampoCnpjCpf : public QObject {
    Q_OBJECT
public:
    // Takes over the box's entry and exit handlers (an exit handler given later runs after the
    // check). The masks are the host's (MASK_CPF, MASK_CNPJ of the closings list).
    CampoCnpjCpf(ui::DBEdit* campo, const QString& mascaraCpf, const QString& mascaraCnpj);
    ui::DBEdit* campo() const { return m_campo; }
    // The mask of the value shown: CPF below 12 characters, CNPJ otherwise, none when empty.
    void aplicaMascara();
    void setMascaras(const QString& mascaraCpf, const QString& mascaraCnpj);

private:
    void entrada();
    void saida();
    ui::DBEdit* m_campo;
    QString m_cpf, m_cnpj;
};

} // namespace closing
