#pragma once
// Reads of the closings that the windows and the rules make on the stored rows: the closed
// state, the order of the periods, the layout versions, the companies and their branches.
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace closing {

// A closing is closed when its stored row has both USUARIO_FECHAMENTO and DATA_FECHAMENTO.
bool ApuracaoFechada(double idApuracao, db::Connection& c = db::Connection::dataBase());

// Another closing of the company ending before `dataInicial` and still open.
bool ExisteApuracaoAnterior(double idApuracao, double codigoEmpresa, const QDate& dataInicial,
                            db::Connection& c = db::Connection::dataBase());
// Another closing of the company starting after `dataFinal` and already closed.
bool ExisteApuracaoPosterior(double idApuracao, double codigoEmpresa, const QDate& dataFinal,
                             db::Connection& c = db::Connection::dataBase());

// End of a period: 31 December of the start year; with a special situation (code above 0) and its
// date strictly after the start (or on it, when `inclusive`), that date, one day earlier for code 9.
// An invalid `dataSituacao` never counts.
QDate DataFinalPeriodo(const QDate& dataInicial, int situacaoEspecial, const QDate& dataSituacao,
                       bool inclusive);

// Layout versions of a period (PKG_APURACAO_CONTABIL.BUSCAVERSAOECD / BUSCAVERSAOECF); empty text
// when none applies.
QString VersaoECD(const QDate& dataInicial, db::Connection& c = db::Connection::dataBase());
QString VersaoECF(const QDate& dataInicial, int situacaoEspecial, db::Connection& c = db::Connection::dataBase());

// The latest earlier closing of a company: the one with the latest start date (not the highest
// key); 0 when the company has none.
double UltimaApuracao(double codigoEmpresa, db::Connection& c = db::Connection::dataBase());

// A tax number as shown: CNPJ for a legal person ("J"), CPF otherwise.
QString FormataCgc(const QString& tipoPessoa, const QString& cgc);

// The company whose closings a session of `codigoEmpresa` sees: the head office of a plain branch
// (COLIGADA 0), else the company itself when it exists; 0 when neither.
int EmpresaDaSessao(int codigoEmpresa, db::Connection& c = db::Connection::dataBase());

// Distinct tax numbers of the branches of a company, formatted, ordered by number.
QStringList CnpjFiliais(double codigoEmpresa, db::Connection& c = db::Connection::dataBase());

// Edit masks of the host's configuration (CONFIG_ORVEX).
struct Mascaras {
    QString cpf;
    QString cnpj;
};
Mascaras MascarasCnpjCpf(db::Connection& c = db::Connection::dataBase());

// The code (CODIGO of V_ECF_COD_QUALIFICACAO) of a chosen qualification, or null when the key is
// not above 0 or not among the list's entries. `termo`: the list of the verification-term
// responsible (codes 910 and 920 only); otherwise the signatories' list (all other codes).
QVariant CodigoQualificacao(const QVariant& idQualificacao, bool termo,
                            db::Connection& c = db::Connection::dataBase());

} // namespace closing
