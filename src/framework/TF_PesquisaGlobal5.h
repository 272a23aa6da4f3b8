#pragma once
// The module's search windows. Each shows the rows of a query of the caller, lets the user narrow
// them by a typed value and returns a column of the chosen row (Null when cancelled).
//
//   QVariant v = F_PesquisaGlobal5->Open("SELECT CODIGO, DESCRICAO FROM V_ECF_COD_QUALIFICACAO",
//                                         1, 2, 3, pgWordSearch, "DESCRICAO");
//   if (!v.isNull()) ...
//
// The typed value never becomes SQL text: it is bound as a parameter. Only column names taken from
// the query's own column list are written into the SQL, quoted.
#include "FormBase.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DBGrid.h"

#include <QVariant>

class QComboBox;
class QLineEdit;
class QRadioButton;

enum pgStyle { pgSingle, pgWordSearch };

namespace fw {

// What the word-search windows share: the query, the grid, the search controls and buttons.
class SearchWindow : public FormBase {
    Q_OBJECT
public:
    db::Dataset Query;
    ui::DataSource DS_Query;
    ui::DBGrid* DBGrid1;
    QWidget* Panel1;
    QComboBox* ComboBox1;          // the column searched in
    QComboBox* ComboBox2;          // the operator
    QLineEdit* Word_Search;
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioIdentico;
    QToolButton* B_OK;
    QToolButton* B_Cancela;
    QToolButton* B_Localiza;       // "&Pesquisar" (B_Pesquisa) in TF_PesquisaGlobal2
    QToolButton* B_Tabela;
    QMenu* PopupMenu1;
    QAction* Localizar1;
    QAction* OK1;
    QAction* Cancela1;

    // Runs the search with the typed value (the "&Localizar" button).
    void Localizar();
    // Chooses the current row (the "&OK" button, a double click).
    void Escolhe();
    // Orders by a column, ascending; a later search keeps the order.
    void CliqueTitulo(const QString& field);
    // The value of a column (from 1) of the current row; Null when there is none.
    QVariant valorColuna(int column);

    struct Options {
        QStringList operators;     // texts in the order of DefaultOperator
        bool hideRowid = true;
        bool chooseSingleMatch = true;
        const char* searchButtonName = "B_Localiza";
    };

protected:
    SearchWindow(const Options& o, QWidget* parent);
    // Prepares the query and controls and shows the window; Null when cancelled.
    QVariant run(const QString& sql, int resultField, int defaultField, int defaultOperator, pgStyle style,
                 const QString& orderField);
    void FormShow() override;
    void retranslate() override;
    bool eventFilter(QObject* o, QEvent* e) override;
    Options m_options;
    bool m_wordSearch = false;

private:
    void applyTexts();
    // The condition for the typed value on a column; its parameters go into `params`.
    QString condicao(const QString& column, db::FieldType type, const QString& op,
                     QMap<QString, QVariant>& params) const;
};

} // namespace fw

class TF_PesquisaGlobal5 : public fw::SearchWindow {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);
    // sql, ResultField, DefaultField, DefaultOperator (all from 1), Style, OrderField (or empty).
    QVariant Open(const QString& sql, int resultField, int defaultField, int defaultOperator, pgStyle style,
                  const QString& orderField = {});
};

class TF_PesquisaGlobal2 : public fw::SearchWindow {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);
    QToolButton* B_Pesquisa;   // the search button
    QVariant Open(const QString& sql, int resultField, int defaultField, int defaultOperator, pgStyle style);
};

// The caller sets Query's SQL (with a parameter :WordSearch), ResultField and WordSearch, then
// calls Open; GetResults(n) gives column n (from 1) of the chosen row.
class TF_PesquisaGlobal : public fw::FormBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);
    db::Dataset Query;
    ui::DataSource DS_Query;
    ui::DBGrid* DBGrid1;
    QLineEdit* Word_Search;
    QRadioButton* RadioConteudo;
    QRadioButton* RadioIniciado;
    QRadioButton* RadioFinalizado;
    QToolButton* B_OK;
    QToolButton* B_Cancela;
    QToolButton* B_Localiza;
    int ResultField = 1;
    bool WordSearch = true;

    // True when the user chose a row.
    bool Open();
    QVariant GetResults(int column) const;
    void Localizar();
    // Ascending on the first click, descending when the query holds that column's ascending order.
    void CliqueTitulo(const QString& field);

protected:
    void retranslate() override;

private:
    void applyTexts();
    QVariantList m_result;
};

struct TParametrosPesquisa {
    QString Sql;
    int ResultField = 1;
    int DefaultField = 1;
    int DefaultOperator = 1;
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};

// Rows with an optional check column "SEL" (multiple selection) and the active / inactive filters.
class TF_PesquisaGlobal5Report : public fw::SearchWindow {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
    TParametrosPesquisa parametrosPesquisa;
    QToolButton* B_SelecionaTodos;
    QToolButton* B_DesmarcaTodos;
    QToolButton* B_InverteSelecao;
    QRadioButton* RadioTodos;
    QRadioButton* RadioAtivos;
    QRadioButton* RadioInativos;

    // The result column of every marked row (of the current row without multiple selection or
    // when only one row is shown); empty when cancelled.
    QStringList Open(const TParametrosPesquisa& p);
    void Marca(int row, bool marked);
    void SelecionaTodos() { marcaTodos(1); }
    void DesmarcaTodos() { marcaTodos(0); }
    void InverteSelecao() { marcaTodos(-1); }
    bool marcado(int row) const;

private:
    void marcaTodos(int how);
    void filtraAtivos();
    QString m_activeColumn;
    QString m_baseSql;
};
