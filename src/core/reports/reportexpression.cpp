/*
 * Parses and evaluates the report expression language: arithmetic, comparison, concatenation,
 * calls from a fixed function table, variables, and 主表./从表. field references. Parser is a
 * recursive-descent parser that builds an immutable, shared node tree, bounded in depth and node
 * count; ReportExpression::parse reads a whole string, while ReportText::parse splits text into
 * literal runs and bracketed expressions. Evaluator walks a tree against a ReportScope and
 * ReportPosition, with SUM re-evaluating its argument for each row in the position's sum range.
 * Numbers are Money values whose arithmetic is checked for overflow, and evaluation errors are
 * thrown as SalesError.
 */
#include "reportexpression.h"

#include "app/error.h"
#include "app/helpers.h"
#include "app/numberformat.h"

#include <limits>

namespace {

enum class Func { SmallToBig, MoneyInWords, Sum, FormatMoney, FormatPrice, FormatQty, Format, FormatDate, Iif, Round };

struct FuncInfo
{
    Func func;
    const char *name;
    int arity;
};

// Function names are matched ignoring case, and each call must have exactly the listed number of
// arguments, checked while parsing.
constexpr FuncInfo kFunctions[] = {
    {Func::SmallToBig, "SmallToBig", 1}, {Func::MoneyInWords, "MoneyInWords", 1},
    {Func::Sum, "SUM", 1},                {Func::FormatMoney, "FormatMoney", 1},
    {Func::FormatPrice, "FormatPrice", 1}, {Func::FormatQty, "FormatQty", 1}, {Func::Format, "Format", 2},
    {Func::FormatDate, "FormatDate", 2},   {Func::Iif, "IIF", 3},         {Func::Round, "Round", 2},
};

const FuncInfo *findFunction(const QString &name)
{
    for (const FuncInfo &f : kFunctions)
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

enum class Op { Add, Sub, Mul, Div, Concat, Eq, Ne, Lt, Gt, Le, Ge };

// Dataset prefixes before a dot must be one of these two exactly.
const QString MasterSet = QStringLiteral("主表");
const QString DetailSet = QStringLiteral("从表");

// MaxDepth bounds nesting through unary() (each parenthesis and minus sign adds a level); MaxNodes
// bounds the nodes one Parser creates, and ReportText uses a new Parser per bracket.
constexpr int MaxDepth = 64;
constexpr int MaxNodes = 512;

} // namespace

// Which members matter depends on kind: literal for Literal; name for variables, fields and a
// call's display name; op and two args for Binary; func and its args for Call; one arg for Negate.
// Nodes are shared const, so copies of an expression share one tree.
struct ReportExprNode
{
    enum class Kind { Literal, Variable, MasterField, DetailField, Negate, Binary, Call };
    Kind kind = Kind::Literal;
    ReportValue literal;
    QString name;
    Op op = Op::Add;
    Func func = Func::Sum;
    QList<std::shared_ptr<const ReportExprNode>> args;
};

using NodePtr = std::shared_ptr<const ReportExprNode>;

// ---------------------------------------------------------------------------------------------
// Values

ReportValue ReportValue::fromVariant(const QVariant &v, ReportFieldFormat format)
{
    // Starts as the Null type, which an invalid or null variant keeps.
    ReportValue r;
    if (!v.isValid() || v.isNull())
        return r;
    // Integer and floating kinds become Money carrying the field's format. Money is tested after
    // the switch because its type id is not a compile-time constant, and any other type falls back
    // to its string form.
    switch (v.typeId()) {
    case QMetaType::QString:
        return ofText(v.toString());
    case QMetaType::Bool:
        r.type = Type::Bool;
        r.flag = v.toBool();
        return r;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return ofNumber(Money::fromInt(v.toLongLong()), format);
    case QMetaType::Double:
    case QMetaType::Float:
        return ofNumber(Money::fromDouble(v.toDouble()), format);
    case QMetaType::QDate:
        r.type = Type::Date;
        r.dateTime = QDateTime(v.toDate(), QTime(0, 0));
        return r;
    case QMetaType::QDateTime:
        r.type = Type::DateTime;
        r.dateTime = v.toDateTime();
        return r;
    default:
        break;
    }
    if (v.typeId() == qMetaTypeId<Money>())
        return ofNumber(v.value<Money>(), format);
    return ofText(v.toString());
}

ReportValue ReportValue::ofText(const QString &text)
{
    ReportValue r;
    r.type = Type::Text;
    r.text = text;
    return r;
}

ReportValue ReportValue::ofNumber(Money number, ReportFieldFormat format)
{
    ReportValue r;
    r.type = Type::Number;
    r.number = number;
    r.format = format;
    return r;
}

// Numbers use the format they carry: price, quantity and money formats take their patterns from
// the template, discounts have their own formatting, and unformatted numbers print plainly.
QString ReportValue::toText(const ReportPatterns &patterns) const
{
    switch (type) {
    case Type::Null:
        return {};
    case Type::Text:
        return text;
    case Type::Bool:
        return flag ? QStringLiteral("是") : QStringLiteral("否");
    case Type::Date:
        return dateText(dateTime.date());
    case Type::DateTime:
        return dateTimeText(dateTime);
    case Type::Number:
        switch (format) {
        case ReportFieldFormat::Price: return NumberFormat::formatKeep(number, patterns.price);
        case ReportFieldFormat::Quantity: return NumberFormat::formatKeep(number, patterns.count);
        case ReportFieldFormat::Money: return NumberFormat::formatKeep(number, patterns.money);
        case ReportFieldFormat::Discount: return NumberFormat::formatDiscount(number);
        case ReportFieldFormat::None: return number.toPlainString();
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Parser

namespace {

// Reads a reference to the source string from a start index. Grammar, lowest precedence first:
// comparison, additive (+, -, &), term (*, /), unary minus, primary. Comparison does not chain: in
// "a < b < c" the trailing "< c" is left unread, which parse() then reports as extra content.
class Parser
{
public:
    Parser(const QString &text, int pos) : m_s(text), m_pos(pos) {}

    NodePtr parseExpression()
    {
        NodePtr n = comparison();
        return n;
    }

    int pos() const { return m_pos; }
    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    void skipSpace()
    {
        while (m_pos < m_s.size() && m_s[m_pos].isSpace())
            ++m_pos;
    }
    bool atEnd()
    {
        skipSpace();
        return m_pos >= m_s.size();
    }
    QChar peek()
    {
        skipSpace();
        return m_pos < m_s.size() ? m_s[m_pos] : QChar();
    }
    // Whitespace is skipped even when the token does not match, so the position can move past
    // spaces on a failed accept.
    bool accept(QStringView token)
    {
        skipSpace();
        if (QStringView(m_s).mid(m_pos).startsWith(token)) {
            m_pos += token.size();
            return true;
        }
        return false;
    }
    // Only the first error is kept, its position given 1-based; returning null lets callers write
    // return fail(...).
    NodePtr fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("第 %1 个字符处%2").arg(m_pos + 1).arg(message);
        return nullptr;
    }

private:
    // Bounds the tree, so that evaluating a hostile file cannot exhaust the stack.
    NodePtr make(ReportExprNode n)
    {
        // Counts every node ever created, including ones later discarded, so the 513th creation
        // fails.
        if (++m_nodes > MaxNodes)
            return fail(QStringLiteral("表达式过长"));
        return std::make_shared<const ReportExprNode>(std::move(n));
    }

    NodePtr binary(Op op, NodePtr a, NodePtr b)
    {
        ReportExprNode n;
        n.kind = ReportExprNode::Kind::Binary;
        n.op = op;
        n.args = {std::move(a), std::move(b)};
        return make(std::move(n));  // null when too long
    }

    // Decrements on every return path, so failed branches do not leave the depth raised.
    struct DepthGuard
    {
        Parser &p;
        explicit DepthGuard(Parser &parser) : p(parser) { ++p.m_depth; }
        ~DepthGuard() { --p.m_depth; }
    };

    NodePtr comparison()
    {
        NodePtr left = additive();
        if (!left)
            return nullptr;
        // Two-character operators come first, so "<=" is not read as "<" followed by a stray "=".
        static const struct { const char16_t *text; Op op; } ops[] = {
            {u"<>", Op::Ne}, {u"<=", Op::Le}, {u">=", Op::Ge}, {u"=", Op::Eq}, {u"<", Op::Lt}, {u">", Op::Gt},
        };
        for (const auto &o : ops) {
            if (accept(QStringView(o.text))) {
                NodePtr right = additive();
                if (!right)
                    return nullptr;
                return binary(o.op, left, right);
            }
        }
        return left;
    }

    // Left-associative: a - b - c is (a - b) - c. "&" shares precedence with + and -.
    NodePtr additive()
    {
        NodePtr left = term();
        while (left) {
            Op op;
            if (accept(u"+"))
                op = Op::Add;
            else if (accept(u"-"))
                op = Op::Sub;
            else if (accept(u"&"))
                op = Op::Concat;
            else
                break;
            NodePtr right = term();
            if (!right)
                return nullptr;
            left = binary(op, left, right);
        }
        return left;
    }

    NodePtr term()
    {
        NodePtr left = unary();
        while (left) {
            Op op;
            if (accept(u"*"))
                op = Op::Mul;
            else if (accept(u"/"))
                op = Op::Div;
            else
                break;
            NodePtr right = unary();
            if (!right)
                return nullptr;
            left = binary(op, left, right);
        }
        return left;
    }

    NodePtr unary()
    {
        // Every parenthesised group goes through unary() again, so "((1))" counts as three levels;
        // "--5" becomes Negate(Negate(5)).
        DepthGuard guard(*this);
        if (m_depth > MaxDepth)
            return fail(QStringLiteral("嵌套过深"));
        if (accept(u"-")) {
            NodePtr operand = unary();
            if (!operand)
                return nullptr;
            ReportExprNode n;
            n.kind = ReportExprNode::Kind::Negate;
            n.args = {operand};
            return make(std::move(n));
        }
        return primary();
    }

    static bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
    static bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

    // Returns an empty string when the current character cannot start a name.
    QString identifier()
    {
        skipSpace();
        const int start = m_pos;
        if (m_pos < m_s.size() && isIdentStart(m_s[m_pos])) {
            ++m_pos;
            while (m_pos < m_s.size() && isIdentChar(m_s[m_pos]))
                ++m_pos;
        }
        return m_s.mid(start, m_pos - start);
    }

    /** A quoted string starting at the current quote character; `ok` false when unterminated. */
    QString quoted(bool *ok)
    {
        const QChar q = m_s[m_pos];
        ++m_pos;
        QString out;
        while (m_pos < m_s.size()) {
            const QChar c = m_s[m_pos++];
            if (c == q) {
                if (m_pos < m_s.size() && m_s[m_pos] == q) {
                    out += q;
                    ++m_pos;
                    continue;
                }
                *ok = true;
                return out;
            }
            out += c;
        }
        *ok = false;
        return out;
    }

    // Takes a run of digits and dots and parses it as Money; more than one dot fails, and the
    // position returns to the number's start so the message points there.
    NodePtr number()
    {
        const int start = m_pos;
        while (m_pos < m_s.size() && (m_s[m_pos].isDigit() || m_s[m_pos] == u'.'))
            ++m_pos;
        const QString text = m_s.mid(start, m_pos - start);
        const auto value = Money::parse(text);
        if (!value || text.count(u'.') > 1) {
            m_pos = start;
            return fail(QStringLiteral("的数字“%1”无效").arg(text));
        }
        ReportExprNode n;
        n.literal = ReportValue::ofNumber(*value);
        return make(std::move(n));
    }

    NodePtr primary()
    {
        const QChar c = peek();
        if (c.isNull())
            return fail(QStringLiteral("缺少表达式"));
        if (c == u'(') {
            accept(u"(");
            NodePtr inner = comparison();
            if (!inner)
                return nullptr;
            if (!accept(u")"))
                return fail(QStringLiteral("缺少“)”"));
            return inner;
        }
        if (c == u'\'' || c == u'"') {
            bool ok = false;
            const QString text = quoted(&ok);
            if (!ok)
                return fail(QStringLiteral("字符串缺少结束引号"));
            ReportExprNode n;
            n.literal = ReportValue::ofText(text);
            return make(std::move(n));
        }
        // A dot followed by a digit also starts a number, so ".5" is read as 0.5.
        if (c.isDigit() || (c == u'.' && m_pos + 1 < m_s.size() && m_s[m_pos + 1].isDigit()))
            return number();
        if (!isIdentStart(c))
            return fail(QStringLiteral("出现意外的字符“%1”").arg(c));

        const int nameAt = m_pos;
        const QString name = identifier();
        // A name followed by "(" is a call; an unknown function reports at the name's position.
        // "f()" gives zero arguments, and the arity check then decides.
        if (accept(u"(")) {
            const FuncInfo *info = findFunction(name);
            if (!info) {
                m_pos = nameAt;
                return fail(QStringLiteral("的函数“%1”不存在").arg(name));
            }
            ReportExprNode n;
            n.kind = ReportExprNode::Kind::Call;
            n.func = info->func;
            n.name = QString::fromLatin1(info->name);
            if (!accept(u")")) {
                do {
                    NodePtr arg = comparison();
                    if (!arg)
                        return nullptr;
                    n.args << arg;
                } while (accept(u","));
                if (!accept(u")"))
                    return fail(QStringLiteral("缺少“)”"));
            }
            if (n.args.size() != info->arity) {
                m_pos = nameAt;
                return fail(QStringLiteral("的函数 %1 需要 %2 个参数，实际为 %3 个")
                                .arg(n.name).arg(info->arity).arg(n.args.size()));
            }
            return make(std::move(n));
        }
        // "主表.Field" needs the dot right after the name; "1.5" never gets here.
        if (m_pos < m_s.size() && m_s[m_pos] == u'.') {
            if (name != MasterSet && name != DetailSet) {
                m_pos = nameAt;
                return fail(QStringLiteral("的数据集“%1”不存在，只能是“主表”或“从表”").arg(name));
            }
            ++m_pos;
            QString field;
            // A quoted field name allows spaces or other characters a bare name cannot hold.
            if (m_pos < m_s.size() && (m_s[m_pos] == u'"' || m_s[m_pos] == u'\'')) {
                bool ok = false;
                field = quoted(&ok);
                if (!ok)
                    return fail(QStringLiteral("字段名缺少结束引号"));
            } else {
                field = identifier();
            }
            if (field.trimmed().isEmpty())
                return fail(QStringLiteral("缺少字段名"));
            ReportExprNode n;
            n.kind = name == MasterSet ? ReportExprNode::Kind::MasterField : ReportExprNode::Kind::DetailField;
            n.name = field;
            return make(std::move(n));
        }
        // Any other bare name is a variable; whether it exists is decided by the checks against
        // the scope, not here.
        ReportExprNode n;
        n.kind = ReportExprNode::Kind::Variable;
        n.name = name;
        return make(std::move(n));
    }

    const QString &m_s;
    int m_pos = 0;
    int m_depth = 0;
    int m_nodes = 0;
    QString m_error;
};

/** SUM inside SUM has no meaning over one set of rows. */
bool hasNestedSum(const NodePtr &n, bool inSum)
{
    const bool isSum = n->kind == ReportExprNode::Kind::Call && n->func == Func::Sum;
    if (isSum && inSum)
        return true;
    for (const NodePtr &a : n->args)
        if (hasNestedSum(a, inSum || isSum))
            return true;
    return false;
}

// Each name records whether it sits inside SUM, so the checks can allow detail fields there.
void collectNames(const NodePtr &n, bool inSum, QList<ReportNameRef> &out)
{
    switch (n->kind) {
    case ReportExprNode::Kind::Variable:
        out << ReportNameRef{ReportNameRef::Kind::Variable, n->name, inSum};
        break;
    case ReportExprNode::Kind::MasterField:
        out << ReportNameRef{ReportNameRef::Kind::MasterField, n->name, inSum};
        break;
    case ReportExprNode::Kind::DetailField:
        out << ReportNameRef{ReportNameRef::Kind::DetailField, n->name, inSum};
        break;
    default:
        break;
    }
    const bool sum = inSum || (n->kind == ReportExprNode::Kind::Call && n->func == Func::Sum);
    for (const NodePtr &a : n->args)
        collectNames(a, sum, out);
}

} // namespace

// The whole source must be consumed; a nested SUM replaces any message. On failure the returned
// expression has no tree and evaluates to null, and error, when given, receives the message.
ReportExpression ReportExpression::parse(const QString &source, QString *error)
{
    Parser p(source, 0);
    NodePtr root = p.parseExpression();
    if (root && !p.atEnd())
        root = p.fail(QStringLiteral("有多余的内容"));
    QString message = p.error();
    if (root && hasNestedSum(root, false)) {
        message = QStringLiteral("SUM 不能嵌套");
        root = nullptr;
    }
    ReportExpression e;
    if (!root) {
        if (error)
            *error = QStringLiteral("表达式“%1”有误：%2").arg(source, message);
        return e;
    }
    e.m_root = root;
    return e;
}

QList<ReportNameRef> ReportExpression::names() const
{
    QList<ReportNameRef> out;
    if (m_root)
        collectNames(m_root, false, out);
    return out;
}

// Only "[" is special: "[[" gives a literal "[", while "]" outside an expression is literal. Each
// "[" starts a Parser on the same string that must stop at "]", and scanning resumes after it.
// Example: "Page [Page] of [Pages]" gives "Page ", Page, " of ", Pages. Any error returns an empty
// ReportText.
ReportText ReportText::parse(const QString &source, QString *error)
{
    ReportText t;
    QString literal;
    int i = 0;
    while (i < source.size()) {
        const QChar c = source[i];
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        if (i + 1 < source.size() && source[i + 1] == u'[') {
            literal += u'[';
            i += 2;
            continue;
        }
        if (!literal.isEmpty()) {
            t.m_parts.append({literal, {}});
            literal.clear();
        }
        Parser p(source, i + 1);
        NodePtr root = p.parseExpression();
        if (root && !p.accept(u"]"))
            root = p.fail(QStringLiteral("缺少“]”"));
        QString message = p.error();
        if (root && hasNestedSum(root, false)) {
            message = QStringLiteral("SUM 不能嵌套");
            root = nullptr;
        }
        if (!root) {
            if (error)
                *error = QStringLiteral("文本“%1”有误：%2").arg(source, message);
            return {};
        }
        ReportExpression e;
        e.m_root = root;
        t.m_parts.append({{}, e});
        i = p.pos();
    }
    if (!literal.isEmpty())
        t.m_parts.append({literal, {}});
    return t;
}

QList<ReportNameRef> ReportText::names() const
{
    QList<ReportNameRef> out;
    for (const Part &p : m_parts)
        out += p.expression.names();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Evaluation

namespace {

// Never returns, so callers such as requireNumber need no return after it.
[[noreturn]] void evalError(const QString &message)
{
    throw SalesError(message);
}

QString typeName(ReportValue::Type t)
{
    switch (t) {
    case ReportValue::Type::Null: return QStringLiteral("空值");
    case ReportValue::Type::Text: return QStringLiteral("文本");
    case ReportValue::Type::Number: return QStringLiteral("数字");
    case ReportValue::Type::Date:
    case ReportValue::Type::DateTime: return QStringLiteral("日期");
    case ReportValue::Type::Bool: return QStringLiteral("逻辑值");
    }
    return {};
}

/** A number from a value; text counts when it reads as a number. Null is not a number. */
std::optional<Money> asNumber(const ReportValue &v)
{
    if (v.type == ReportValue::Type::Number)
        return v.number;
    if (v.type == ReportValue::Type::Text)
        return Money::parse(v.text);
    return std::nullopt;
}

// The quoted value in the message is the text member, which stays empty for values of other types.
Money requireNumber(const ReportValue &v, const QString &where)
{
    if (auto n = asNumber(v))
        return *n;
    evalError(QStringLiteral("%1需要数字，得到%2“%3”").arg(where, typeName(v.type), v.text));
}

// Nulls, zero, empty text and invalid dates are false; all other values are true.
bool truthy(const ReportValue &v)
{
    switch (v.type) {
    case ReportValue::Type::Null: return false;
    case ReportValue::Type::Bool: return v.flag;
    case ReportValue::Type::Number: return !v.number.isZero();
    case ReportValue::Type::Text: return !v.text.isEmpty();
    case ReportValue::Type::Date:
    case ReportValue::Type::DateTime: return v.dateTime.isValid();
    }
    return false;
}

// Works on raw units with the compiler's overflow builtins, throwing instead of wrapping.
Money checkedAdd(Money a, Money b, bool subtract)
{
    std::int64_t r;
    const bool overflow = subtract ? __builtin_sub_overflow(a.units(), b.units(), &r)
                                   : __builtin_add_overflow(a.units(), b.units(), &r);
    if (overflow)
        evalError(QStringLiteral("数值超出范围"));
    return Money::fromUnits(r);
}

// The 128-bit product of raw units is bounded by the largest int64 times Money::Unit before
// multipliedBy forms the result.
Money checkedMul(Money a, Money b)
{
    const __int128 p = static_cast<__int128>(a.units()) * b.units();
    const __int128 limit = static_cast<__int128>(std::numeric_limits<std::int64_t>::max()) * Money::Unit;
    if (p > limit || p < -limit)
        evalError(QStringLiteral("数值超出范围"));
    return a.multipliedBy(b);
}

// The numerator is scaled by Money::Unit to keep the fixed point, magnitudes are divided and
// rounded half away from zero, then the sign is restored. Example: a quotient of 6.5 units becomes
// 7, and −6.5 becomes −7.
Money checkedDiv(Money a, Money b)
{
    if (b.isZero())
        evalError(QStringLiteral("除数为零"));
    __int128 num = static_cast<__int128>(a.units()) * Money::Unit;
    __int128 den = b.units();
    const bool neg = (num < 0) != (den < 0);
    if (num < 0)
        num = -num;
    if (den < 0)
        den = -den;
    __int128 q = num / den;
    if ((num % den) * 2 >= den)
        ++q;
    if (q > std::numeric_limits<std::int64_t>::max())
        evalError(QStringLiteral("数值超出范围"));
    return Money::fromUnits(static_cast<std::int64_t>(neg ? -q : q));
}

// m_row is the detail row being evaluated, -1 outside the detail band; SUM moves it temporarily.
class Evaluator
{
public:
    Evaluator(const ReportScope &scope, const ReportPosition &pos) : m_scope(scope), m_pos(pos) {}

    ReportValue eval(const ReportExprNode &n)
    {
        switch (n.kind) {
        case ReportExprNode::Kind::Literal:
            return n.literal;
        case ReportExprNode::Kind::Variable:
            return m_scope.variable(n.name);
        case ReportExprNode::Kind::MasterField:
            return m_scope.masterField(n.name);
        case ReportExprNode::Kind::DetailField:
            return m_row >= 0 ? m_scope.detailField(n.name, m_row) : ReportValue();
        case ReportExprNode::Kind::Negate: {
            const ReportValue v = eval(*n.args[0]);
            if (v.isNull())
                return v;
            // Negation keeps the operand's format and leaves null as null.
            return ReportValue::ofNumber(-requireNumber(v, QStringLiteral("负号")), v.format);
        }
        case ReportExprNode::Kind::Binary:
            return binary(n);
        case ReportExprNode::Kind::Call:
            return call(n);
        }
        return {};
    }

    int m_row = -1;

private:
    // Derives a format from the tree alone, so SUM over an empty range still has its field's
    // format. Add and Sub keep a format both sides share; literals, Mul and Div give None, so SUM
    // of a price times 2 is unformatted.
    ReportFieldFormat staticFormat(const ReportExprNode &n) const
    {
        switch (n.kind) {
        case ReportExprNode::Kind::DetailField:
            return m_scope.detailFormat(n.name);
        case ReportExprNode::Kind::Negate:
            return staticFormat(*n.args[0]);
        case ReportExprNode::Kind::Binary:
            if (n.op == Op::Add || n.op == Op::Sub) {
                const ReportFieldFormat a = staticFormat(*n.args[0]);
                return a == staticFormat(*n.args[1]) ? a : ReportFieldFormat::None;
            }
            return ReportFieldFormat::None;
        case ReportExprNode::Kind::Call:
            return n.func == Func::Sum || n.func == Func::Round ? staticFormat(*n.args[0]) : ReportFieldFormat::None;
        default:
            return ReportFieldFormat::None;
        }
    }

    // Null against a number counts as zero. Numeric comparison needs both sides readable as
    // numbers and at least one a real Number, so two texts "10" and "9" compare as text and "10"
    // comes first. Dates compare by time, false sorts before true, and anything else compares by
    // text.
    static int compare(const ReportValue &a, const ReportValue &b, const ReportPatterns &patterns)
    {
        const auto na = a.isNull() && b.type == ReportValue::Type::Number ? std::optional<Money>(Money()) : asNumber(a);
        const auto nb = b.isNull() && a.type == ReportValue::Type::Number ? std::optional<Money>(Money()) : asNumber(b);
        if (na && nb && (a.type == ReportValue::Type::Number || b.type == ReportValue::Type::Number))
            return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
        const bool aDate = a.type == ReportValue::Type::Date || a.type == ReportValue::Type::DateTime;
        const bool bDate = b.type == ReportValue::Type::Date || b.type == ReportValue::Type::DateTime;
        if (aDate && bDate)
            return a.dateTime < b.dateTime ? -1 : (a.dateTime > b.dateTime ? 1 : 0);
        if (a.type == ReportValue::Type::Bool && b.type == ReportValue::Type::Bool)
            return int(a.flag) - int(b.flag);
        return QString::compare(a.toText(patterns), b.toText(patterns));
    }

    ReportValue binary(const ReportExprNode &n)
    {
        // Both operands are always evaluated, even for comparisons.
        const ReportValue a = eval(*n.args[0]);
        const ReportValue b = eval(*n.args[1]);
        const ReportPatterns &pat = m_scope.patterns();
        switch (n.op) {
        case Op::Concat:
            return ReportValue::ofText(a.toText(pat) + b.toText(pat));
        case Op::Eq: return boolValue(compare(a, b, pat) == 0);
        case Op::Ne: return boolValue(compare(a, b, pat) != 0);
        case Op::Lt: return boolValue(compare(a, b, pat) < 0);
        case Op::Gt: return boolValue(compare(a, b, pat) > 0);
        case Op::Le: return boolValue(compare(a, b, pat) <= 0);
        case Op::Ge: return boolValue(compare(a, b, pat) >= 0);
        default:
            break;
        }
        // Any text operand turns + into concatenation: "A" + 1 gives "A1", and "x" + null gives
        // "x" because this test comes before the null check.
        if (n.op == Op::Add && (a.type == ReportValue::Type::Text || b.type == ReportValue::Type::Text))
            return ReportValue::ofText(a.toText(pat) + b.toText(pat));
        // Empty cells (padding rows, missing values) stay empty through arithmetic.
        if (a.isNull() || b.isNull())
            return {};
        const QString what = QStringLiteral("运算");
        const Money x = requireNumber(a, what);
        const Money y = requireNumber(b, what);
        switch (n.op) {
        case Op::Add:
        case Op::Sub:
            return ReportValue::ofNumber(checkedAdd(x, y, n.op == Op::Sub),
                                         a.format == b.format ? a.format : ReportFieldFormat::None);
        case Op::Mul:
            return ReportValue::ofNumber(checkedMul(x, y));
        case Op::Div:
            return ReportValue::ofNumber(checkedDiv(x, y));
        default:
            return {};
        }
    }

    static ReportValue boolValue(bool b)
    {
        ReportValue v;
        v.type = ReportValue::Type::Bool;
        v.flag = b;
        return v;
    }

    // Null stays null; text that does not read as a number throws.
    ReportValue formatted(const ReportValue &v, const QString &pattern, const QString &fn)
    {
        if (v.isNull())
            return {};
        // A pattern sets the decimals a value shows at least; Round() is the way to drop some.
        return ReportValue::ofText(NumberFormat::formatKeep(requireNumber(v, fn + QStringLiteral(" ")), pattern));
    }

    ReportValue call(const ReportExprNode &n)
    {
        const ReportPatterns &pat = m_scope.patterns();
        switch (n.func) {
        // Re-evaluates the argument for each row in [sumBegin, sumEnd), skipping nulls, and
        // restores the row afterwards. An empty range gives zero.
        case Func::Sum: {
            Money total;
            const int saved = m_row;
            for (int r = m_pos.sumBegin; r < m_pos.sumEnd; ++r) {
                m_row = r;
                const ReportValue v = eval(*n.args[0]);
                if (!v.isNull())
                    total = checkedAdd(total, requireNumber(v, QStringLiteral("SUM ")), false);
            }
            m_row = saved;
            return ReportValue::ofNumber(total, staticFormat(*n.args[0]));
        }
        case Func::SmallToBig: {
            const ReportValue v = eval(*n.args[0]);
            if (v.isNull())
                return {};
            return ReportValue::ofText(SmallToBig(requireNumber(v, QStringLiteral("SmallToBig "))));
        }
        case Func::MoneyInWords: {
            const ReportValue v = eval(*n.args[0]);
            if (v.isNull())
                return {};
            return ReportValue::ofText(MoneyInWords(requireNumber(v, QStringLiteral("MoneyInWords "))));
        }
        case Func::FormatMoney:
            return formatted(eval(*n.args[0]), pat.money, n.name);
        case Func::FormatPrice:
            return formatted(eval(*n.args[0]), pat.price, n.name);
        case Func::FormatQty:
            return formatted(eval(*n.args[0]), pat.count, n.name);
        // The pattern is itself an expression, turned into text before use.
        case Func::Format: {
            const ReportValue pattern = eval(*n.args[1]);
            return formatted(eval(*n.args[0]), pattern.toText(pat), n.name);
        }
        // Text is accepted when its first ten characters read as a date; anything else non-null
        // throws. The format argument is evaluated even when the value is null.
        case Func::FormatDate: {
            const ReportValue v = eval(*n.args[0]);
            const QString format = eval(*n.args[1]).toText(pat);
            if (v.isNull())
                return {};
            if (v.type == ReportValue::Type::Date)
                return ReportValue::ofText(v.dateTime.date().toString(format));
            if (v.type == ReportValue::Type::DateTime)
                return ReportValue::ofText(v.dateTime.toString(format));
            if (v.type == ReportValue::Type::Text) {
                const QDate d = dateFromText(v.text.left(10));
                if (d.isValid())
                    return ReportValue::ofText(d.toString(format));
            }
            evalError(QStringLiteral("FormatDate 需要日期，得到%1“%2”").arg(typeName(v.type), v.toText(pat)));
        }
        // Only the chosen branch is evaluated, so IIF(x = 0, 0, 1 / x) never divides by zero.
        case Func::Iif:
            return truthy(eval(*n.args[0])) ? eval(*n.args[1]) : eval(*n.args[2]);
        // Places must be a number even when the value is null; its integer part is clamped to 0
        // through Money::Scale, so Round(x, -1) keeps no decimals.
        case Func::Round: {
            const ReportValue v = eval(*n.args[0]);
            const Money places = requireNumber(eval(*n.args[1]), QStringLiteral("Round 的位数"));
            if (v.isNull())
                return {};
            const int decimals = int(std::clamp<std::int64_t>(places.units() / Money::Unit, 0, Money::Scale));
            return ReportValue::ofNumber(requireNumber(v, QStringLiteral("Round ")).rounded(decimals), v.format);
        }
        }
        return {};
    }

    const ReportScope &m_scope;
    const ReportPosition &m_pos;
};

} // namespace

// An expression without a tree gives null; the row starts at the position's row.
ReportValue ReportExpression::evaluate(const ReportScope &scope, const ReportPosition &pos) const
{
    if (!m_root)
        return {};
    Evaluator e(scope, pos);
    e.m_row = pos.row;
    return e.eval(*m_root);
}

// Literal runs are copied; each expression's value is converted with the scope's patterns, and
// null adds nothing.
QString ReportText::evaluate(const ReportScope &scope, const ReportPosition &pos) const
{
    QString out;
    for (const Part &p : m_parts) {
        if (p.expression.isValid())
            out += p.expression.evaluate(scope, pos).toText(scope.patterns());
        else
            out += p.literal;
    }
    return out;
}

namespace ReportFunctions {
// The function table's names, in table order and with their declared spelling.
QStringList names()
{
    QStringList out;
    for (const FuncInfo &f : kFunctions)
        out << QString::fromLatin1(f.name);
    return out;
}
}
