#include "Formula.h"

#include <QList>
#include <stdexcept>

namespace check {

struct Formula::Node {
    enum Kind { Number, Line, Sum, Negate, Add, Sub, Mul, Div, Lt, Gt, Le, Ge, Eq, Ne, And, Or, If, Result };
    Kind kind = Number;
    double number = 0;
    QString table, code, to;
    std::shared_ptr<const Node> a, b, c;
};

namespace {

using NodePtr = std::shared_ptr<const Formula::Node>;
using Node = Formula::Node;

struct Token {
    enum Kind { Word, Number, Text, Symbol, End } kind = End;
    QString text;
};

QList<Token> tokenize(QString s)
{
    // The tables' texts use typographic quotes here and there.
    for (QChar q : {QChar(0x201C), QChar(0x201D), QChar(0x2033)})
        s.replace(q, QChar('"'));
    QList<Token> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c.isDigit()) {
            qsizetype j = i;
            while (j < s.size() && (s.at(j).isDigit() || s.at(j) == '.'))
                ++j;
            out.append(Token{Token::Number, s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == '_') {
            qsizetype j = i;
            while (j < s.size() && (s.at(j).isLetterOrNumber() || s.at(j) == '_'))
                ++j;
            out.append(Token{Token::Word, s.mid(i, j - i).toUpper()});
            i = j;
        } else if (c == '"') {
            const qsizetype j = s.indexOf('"', i + 1);
            if (j < 0)
                throw std::runtime_error("aspas sem fechamento");
            out.append(Token{Token::Text, s.mid(i + 1, j - i - 1).trimmed()});
            i = j + 1;
        } else {
            QString sym(c);
            if (i + 1 < s.size() && ((c == '<' && (s.at(i + 1) == '=' || s.at(i + 1) == '>')) ||
                                     (c == '>' && s.at(i + 1) == '=')))
                sym += s.at(i + 1);
            out.append(Token{Token::Symbol, sym});
            i += sym.size();
        }
    }
    out.append(Token{Token::End, {}});
    return out;
}

class Parser {
public:
    explicit Parser(QList<Token> t) : m_t(std::move(t)) {}

    NodePtr all()
    {
        NodePtr n = orExpr();
        if (peek().kind != Token::End)
            throw std::runtime_error(("sobra \"" + peek().text + "\"").toStdString());
        return n;
    }

private:
    const Token& peek() const { return m_t.at(m_i); }
    Token next() { return m_t.at(m_i++); }
    bool accept(const QString& text)
    {
        if ((peek().kind == Token::Symbol || peek().kind == Token::Word) && peek().text == text) {
            ++m_i;
            return true;
        }
        return false;
    }
    void expect(const QString& text)
    {
        if (!accept(text))
            throw std::runtime_error(("esperado \"" + text + "\"").toStdString());
    }
    static NodePtr make(Node::Kind k, NodePtr a = {}, NodePtr b = {}, NodePtr c = {})
    {
        auto n = std::make_shared<Node>();
        n->kind = k;
        n->a = std::move(a);
        n->b = std::move(b);
        n->c = std::move(c);
        return n;
    }

    NodePtr orExpr()
    {
        NodePtr n = andExpr();
        while (accept("OU"))
            n = make(Node::Or, n, andExpr());
        return n;
    }
    NodePtr andExpr()
    {
        NodePtr n = comparison();
        while (accept("E"))
            n = make(Node::And, n, comparison());
        return n;
    }
    NodePtr comparison()
    {
        NodePtr n = sum();
        static const QList<std::pair<QString, Node::Kind>> ops = {
            {"<=", Node::Le}, {">=", Node::Ge}, {"<>", Node::Ne}, {"<", Node::Lt}, {">", Node::Gt}, {"=", Node::Eq}};
        for (const auto& [text, kind] : ops)
            if (accept(text))
                return make(kind, n, sum());
        return n;
    }
    NodePtr sum()
    {
        NodePtr n = product();
        for (;;) {
            if (accept("+"))
                n = make(Node::Add, n, product());
            else if (accept("-"))
                n = make(Node::Sub, n, product());
            else
                return n;
        }
    }
    NodePtr product()
    {
        NodePtr n = unary();
        for (;;) {
            if (accept("*"))
                n = make(Node::Mul, n, unary());
            else if (accept("/"))
                n = make(Node::Div, n, unary());
            else
                return n;
        }
    }
    NodePtr unary()
    {
        if (accept("-"))
            return make(Node::Negate, unary());
        return primary();
    }
    QString code()
    {
        const Token t = next();
        if (t.kind != Token::Number && t.kind != Token::Text)
            throw std::runtime_error("código de linha esperado");
        return t.text;
    }
    static bool isTable(const QString& w) { return w == "M300" || w == "M350" || w == "L210" || w == "L300" || w == "M"; }

    NodePtr primary()
    {
        const Token t = next();
        if (t.kind == Token::Number) {
            auto n = std::make_shared<Node>();
            n->number = t.text.toDouble();
            return n;
        }
        if (t.kind == Token::Symbol && t.text == "(") {
            NodePtr n = orExpr();
            expect(")");
            return n;
        }
        if (t.kind != Token::Word)
            throw std::runtime_error(("inesperado \"" + t.text + "\"").toStdString());
        if (t.text == "SE") {
            NodePtr cond = orExpr();
            expect("ENTAO");
            NodePtr yes = orExpr();
            expect("SENAO");
            NodePtr no = orExpr();
            expect("FIM_SE");
            return make(Node::If, cond, yes, no);
        }
        if (t.text == "T_DRE") {
            expect("(");
            NodePtr n = orExpr();
            expect(")");
            return make(Node::Result, n);
        }
        if (t.text == "SOMA") {
            expect("(");
            const Token table = next();
            if (!isTable(table.text))
                throw std::runtime_error("tabela esperada em SOMA");
            expect("(");
            auto n = std::make_shared<Node>();
            n->kind = Node::Sum;
            n->table = table.text;
            n->code = code();
            expect(":");
            n->to = code();
            expect(")");
            expect(")");
            return n;
        }
        if (isTable(t.text)) {
            expect("(");
            auto n = std::make_shared<Node>();
            n->kind = Node::Line;
            n->table = t.text;
            n->code = code();
            expect(")");
            return n;
        }
        throw std::runtime_error(("função desconhecida " + t.text).toStdString());
    }

    QList<Token> m_t;
    qsizetype m_i = 0;
};

double eval(const Node& n, const Formula::Env& env)
{
    switch (n.kind) {
    case Node::Number: return n.number;
    case Node::Line: return env.line(n.table, n.code);
    case Node::Sum: return env.sum(n.table, n.code, n.to);
    case Node::Negate: return -eval(*n.a, env);
    case Node::Add: return eval(*n.a, env) + eval(*n.b, env);
    case Node::Sub: return eval(*n.a, env) - eval(*n.b, env);
    case Node::Mul: return eval(*n.a, env) * eval(*n.b, env);
    case Node::Div: {
        const double d = eval(*n.b, env);
        return d == 0 ? 0 : eval(*n.a, env) / d;
    }
    case Node::Lt: return eval(*n.a, env) < eval(*n.b, env);
    case Node::Gt: return eval(*n.a, env) > eval(*n.b, env);
    case Node::Le: return eval(*n.a, env) <= eval(*n.b, env);
    case Node::Ge: return eval(*n.a, env) >= eval(*n.b, env);
    case Node::Eq: return eval(*n.a, env) == eval(*n.b, env);
    case Node::Ne: return eval(*n.a, env) != eval(*n.b, env);
    case Node::And: return eval(*n.a, env) != 0 && eval(*n.b, env) != 0;
    case Node::Or: return eval(*n.a, env) != 0 || eval(*n.b, env) != 0;
    case Node::If: return eval(*n.a, env) != 0 ? eval(*n.b, env) : eval(*n.c, env);
    // The statement's lines are read debit positive; a result figure counts credits positive.
    case Node::Result: return -eval(*n.a, env);
    }
    return 0;
}

} // namespace

std::shared_ptr<const Formula> Formula::parse(const QString& text, QString* error)
{
    try {
        auto f = std::make_shared<Formula>();
        f->m_root = Parser(tokenize(text)).all();
        return f;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return nullptr;
    }
}

double Formula::evaluate(const Env& env) const
{
    return eval(*m_root, env);
}

} // namespace check
