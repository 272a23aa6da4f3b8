#pragma once
// The formulas of the authority's dynamic tables (the FORMULA column of M300A, M350A, L210A):
// numbers, the lines of a table by code (M300(169), L300("3.01")), sums over a range of lines
// (SOMA(M300(6:"92.99"))), T_DRE(...) (a result figure with credits positive), the four
// operations, comparisons joined by E / OU, and SE ... ENTAO ... SENAO ... FIM_SE.
#include <QString>
#include <functional>
#include <memory>

namespace check {

class Formula {
public:
    struct Env {
        // The value of a line ("M300", "169"); "M" alone names the formula's own table.
        std::function<double(const QString& table, const QString& code)> line;
        // The sum of a table's lines from one code to another, in the table's order.
        std::function<double(const QString& table, const QString& from, const QString& to)> sum;
    };

    // Null with `error` set when the text is not a formula this reader knows.
    static std::shared_ptr<const Formula> parse(const QString& text, QString* error);
    double evaluate(const Env& env) const;

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
};

} // namespace check
