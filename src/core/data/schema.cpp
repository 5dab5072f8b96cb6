/*
 * Declares the tables of an account-set database and of the register database as lists of columns,
 * indexes and references, built once on first use. Small helpers give each column kind its type,
 * width, default and flag, so the table entries read as lists of names. accountTables() and
 * registerTables() return the two lists. findTable() searches both lists and Table::column() looks
 * up one column; both match names without regard to case and return pointers into the static
 * lists.
 */
#include "schema.h"

namespace Schema {

namespace {

// Each helper fills name, type, width, default and a final flag. Text columns get a width, no
// default and the flag off.
Column text(const QString &n, int w) { return {n, Type::Text, w, {}, false}; }
// Money columns default to "0" and set the flag, so every amount column here starts at zero.
Column money(const QString &n) { return {n, Type::Currency, 0, QStringLiteral("0"), true}; }
// Integers default to "0" unless the caller passes another value; BillType, UseState and CanPop
// pass "1".
Column integer(const QString &n, const QString &def = QStringLiteral("0")) { return {n, Type::Integer, 0, def, false}; }
// The default "FALSE" is the same truth literal that Dialect::boolLiteral writes, so it reads the
// same on both engines.
Column boolean(const QString &n) { return {n, Type::Boolean, 0, QStringLiteral("FALSE"), true}; }
// Day and time-stamp columns get neither a default nor the flag.
Column date(const QString &n) { return {n, Type::Date, 0, {}, false}; }
Column stamp(const QString &n) { return {n, Type::DateTime, 0, {}, false}; }
// AutoInc columns get the engine's identity clause from Dialect::typeName; they set the flag and
// have no default.
Column autoInc(const QString &n) { return {n, Type::AutoInc, 0, {}, true}; }
// A key is a text column with the flag set. Whether it is unique comes from the table's uq_ index,
// not from this helper.
Column key(const QString &n, int w) { return {n, Type::Text, w, {}, true}; }

// Each entry lists the name, the columns, the indexes and the references. Throughout both lists,
// index names starting with uq_ are unique and those starting with ix_ are not.
QList<Table> makeAccountTables()
{
    QList<Table> t;

    // SXCH is keyed by BillCode, and BillType defaults to 1. Its two composite indexes start with
    // BillType, so rows of one type can be filtered by dDate or read in BillCode order.
    t.append({QStringLiteral("SXCH"),
              {key(QStringLiteral("BillCode"), 255), integer(QStringLiteral("BillType"), QStringLiteral("1")),
               date(QStringLiteral("dDate")), text(QStringLiteral("SXMan"), 255),
               text(QStringLiteral("UnitCode"), 255), text(QStringLiteral("TheUnit"), 255),
               text(QStringLiteral("UnitAddr"), 255), text(QStringLiteral("UnitMan"), 255),
               text(QStringLiteral("UnitPhone"), 255), text(QStringLiteral("DBillCode"), 255),
               money(QStringLiteral("BillQty")), money(QStringLiteral("BillMoney")),
               money(QStringLiteral("YhMoney")), money(QStringLiteral("YsMoney")),
               money(QStringLiteral("GetedMoney")), boolean(QStringLiteral("IsOver")),
               boolean(QStringLiteral("IsSH")), text(QStringLiteral("SHMan"), 50),
               boolean(QStringLiteral("IsFp")), text(QStringLiteral("FpCode"), 50),
               text(QStringLiteral("MoneyType"), 50), text(QStringLiteral("ShType"), 50),
               text(QStringLiteral("WlUnit"), 50), text(QStringLiteral("WLMan"), 50),
               text(QStringLiteral("WLPhone"), 50), text(QStringLiteral("WLBillCode"), 50),
               money(QStringLiteral("WLMoney")), text(QStringLiteral("SxNote"), 255),
               boolean(QStringLiteral("IsPrint")), text(QStringLiteral("OperMan"), 255),
               stamp(QStringLiteral("InputDate")), stamp(QStringLiteral("LastDate"))},
              {{QStringLiteral("uq_sxch_billcode"), {QStringLiteral("BillCode")}, true},
               {QStringLiteral("ix_sxch_type_date"), {QStringLiteral("BillType"), QStringLiteral("dDate")}, false},
               // The lists page through one kind in code order.
               {QStringLiteral("ix_sxch_type_code"), {QStringLiteral("BillType"), QStringLiteral("BillCode")}, false},
               {QStringLiteral("ix_sxch_date"), {QStringLiteral("dDate")}, false},
               {QStringLiteral("ix_sxch_unit"), {QStringLiteral("UnitCode")}, false},
               {QStringLiteral("ix_sxch_man"), {QStringLiteral("SXMan")}, false}},
              {}});

    // ID is the identity, and (BillCode, SH) is unique, so an SH value appears once per BillCode.
    // The reference pairs this BillCode with SXCH's BillCode. JK is the only Double column in
    // either list and defaults to 1.
    t.append({QStringLiteral("SXCH_2"),
              {autoInc(QStringLiteral("ID")), key(QStringLiteral("BillCode"), 255), integer(QStringLiteral("SH")),
               text(QStringLiteral("SpCode"), 255), text(QStringLiteral("SpName"), 255),
               text(QStringLiteral("SpKg"), 255), text(QStringLiteral("SpDW"), 255),
               money(QStringLiteral("SpQty")), money(QStringLiteral("SpPrice")),
               {QStringLiteral("JK"), Type::Double, 0, QStringLiteral("1"), false},
               money(QStringLiteral("JKPrice")), money(QStringLiteral("SpMoney")),
               text(QStringLiteral("SpNote"), 255), text(QStringLiteral("SpColor"), 50)},
              {{QStringLiteral("uq_sxch2_bill_sh"), {QStringLiteral("BillCode"), QStringLiteral("SH")}, true},
               {QStringLiteral("ix_sxch2_sp"), {QStringLiteral("SpCode")}, false},
               // The reports' product-name filter.
               {QStringLiteral("ix_sxch2_spname"), {QStringLiteral("SpName")}, false}},
              {{QStringLiteral("BillCode"), QStringLiteral("SXCH"), QStringLiteral("BillCode")}}});

    // SXSK is indexed like SXCH by code, dDate and UnitCode, but it has no type column.
    t.append({QStringLiteral("SXSK"),
              {key(QStringLiteral("BillCode"), 255), date(QStringLiteral("dDate")),
               text(QStringLiteral("SKMan"), 255), text(QStringLiteral("UnitCode"), 255),
               text(QStringLiteral("TheUnit"), 255), text(QStringLiteral("SKNote"), 255),
               money(QStringLiteral("GetedMoney")), boolean(QStringLiteral("IsSH")),
               text(QStringLiteral("SHMan"), 50), text(QStringLiteral("OperMan"), 255),
               stamp(QStringLiteral("InputDate")), stamp(QStringLiteral("LastDate")),
               integer(QStringLiteral("BankID")), text(QStringLiteral("BankName"), 50),
               text(QStringLiteral("BankCode"), 50)},
              {{QStringLiteral("uq_sxsk_billcode"), {QStringLiteral("BillCode")}, true},
               {QStringLiteral("ix_sxsk_date"), {QStringLiteral("dDate")}, false},
               {QStringLiteral("ix_sxsk_unit"), {QStringLiteral("UnitCode")}, false}},
              {}});

    // SXSK_2 has no identity column, so (BillCode, SH) alone identifies a row. BusBillCode is
    // indexed for lookups by that column, and BillCode references SXSK.
    t.append({QStringLiteral("SXSK_2"),
              {key(QStringLiteral("BillCode"), 255), integer(QStringLiteral("SH")),
               text(QStringLiteral("BusBillCode"), 255), text(QStringLiteral("BillType"), 50),
               money(QStringLiteral("ThisGet")), text(QStringLiteral("GetNote"), 255)},
              {{QStringLiteral("uq_sxsk2_bill_sh"), {QStringLiteral("BillCode"), QStringLiteral("SH")}, true},
               {QStringLiteral("ix_sxsk2_busbill"), {QStringLiteral("BusBillCode")}, false}},
              {{QStringLiteral("BillCode"), QStringLiteral("SXSK"), QStringLiteral("BillCode")}}});

    // ZlSpInfo is unique by SpCode and has plain indexes on SpSn, SpClass and SpName.
    t.append({QStringLiteral("ZlSpInfo"),
              {key(QStringLiteral("SpCode"), 50), text(QStringLiteral("SpName"), 50),
               text(QStringLiteral("SpKg"), 50), text(QStringLiteral("SpDw"), 255),
               text(QStringLiteral("SpSn"), 50), integer(QStringLiteral("SpClass")),
               money(QStringLiteral("SpOutPrice")), money(QStringLiteral("SpCount")),
               text(QStringLiteral("SpState"), 255), text(QStringLiteral("SpNote"), 255),
               text(QStringLiteral("SpPinPai"), 50), text(QStringLiteral("SpColor"), 50),
               money(QStringLiteral("SpPrice")), money(QStringLiteral("SpCosPrice")),
               money(QStringLiteral("SpCosQty")), money(QStringLiteral("SpLow")), money(QStringLiteral("SpHi")),
               text(QStringLiteral("OperMan"), 255), stamp(QStringLiteral("InputDate")),
               stamp(QStringLiteral("LastModDate"))},
              {{QStringLiteral("uq_zlspinfo_code"), {QStringLiteral("SpCode")}, true},
               {QStringLiteral("ix_zlspinfo_sn"), {QStringLiteral("SpSn")}, false},
               {QStringLiteral("ix_zlspinfo_class"), {QStringLiteral("SpClass")}, false},
               {QStringLiteral("ix_zlspinfo_name"), {QStringLiteral("SpName")}, false}},
              {}});

    // ZlSpClass has no unique index. MainID is the identity, and ParentID is indexed so the rows
    // sharing one ParentID are found quickly; no reference is declared for ParentID.
    t.append({QStringLiteral("ZlSpClass"),
              {autoInc(QStringLiteral("MainID")), integer(QStringLiteral("ParentID")),
               text(QStringLiteral("ClsName"), 50), text(QStringLiteral("OperMan"), 255),
               stamp(QStringLiteral("InputDate")), stamp(QStringLiteral("LastModDate"))},
              {{QStringLiteral("ix_zlspclass_parent"), {QStringLiteral("ParentID")}, false}},
              {}});

    // ZlCustom is unique by CusCode and indexed on CusName; YsMoney, YfMoney and CusPrice are its
    // only money columns.
    t.append({QStringLiteral("ZlCustom"),
              {key(QStringLiteral("CusCode"), 50), text(QStringLiteral("CusName"), 50),
               text(QStringLiteral("CusMan"), 50), text(QStringLiteral("CusPhone"), 50),
               text(QStringLiteral("CusFax"), 50), text(QStringLiteral("CusAddr"), 50),
               text(QStringLiteral("CusEmail"), 50), text(QStringLiteral("CusUrl"), 50),
               text(QStringLiteral("CusBank"), 255), text(QStringLiteral("CusAccNo"), 255),
               text(QStringLiteral("CusTaxNo"), 255), text(QStringLiteral("CusNote"), 50),
               text(QStringLiteral("CusType"), 50), text(QStringLiteral("CusState"), 255),
               money(QStringLiteral("YsMoney")), money(QStringLiteral("YfMoney")),
               money(QStringLiteral("CusPrice")), text(QStringLiteral("OperMan"), 255),
               stamp(QStringLiteral("InputDate")), stamp(QStringLiteral("LastModDate"))},
              {{QStringLiteral("uq_zlcustom_code"), {QStringLiteral("CusCode")}, true},
               {QStringLiteral("ix_zlcustom_name"), {QStringLiteral("CusName")}, false}},
              {}});

    // ZlEmployee is unique by EmpCode and indexed on EmpName; IfDefault is its only boolean column
    // and defaults to FALSE.
    t.append({QStringLiteral("ZlEmployee"),
              {key(QStringLiteral("EmpCode"), 50), text(QStringLiteral("EmpName"), 50),
               text(QStringLiteral("EmpSex"), 50), text(QStringLiteral("EmpPhone"), 50),
               text(QStringLiteral("EmpAddr"), 50), date(QStringLiteral("EmpInDate")),
               text(QStringLiteral("EmpNote"), 50), text(QStringLiteral("EmpState"), 255),
               boolean(QStringLiteral("IfDefault")), text(QStringLiteral("OperMan"), 255),
               stamp(QStringLiteral("InputDate")), stamp(QStringLiteral("LastModDate"))},
              {{QStringLiteral("uq_zlemployee_code"), {QStringLiteral("EmpCode")}, true},
               {QStringLiteral("ix_zlemployee_name"), {QStringLiteral("EmpName")}, false}},
              {}});

    // Each lookup table is one text column of width 50 with a unique index named "uq_" plus the
    // lower-cased table name, so ZlSpColor gets uq_zlspcolor on SpColor.
    const auto lookup = [&](const QString &table, const QString &column) {
        // The lambda captures t by reference, so the calls below append their tables in call
        // order.
        t.append({table, {text(column, 50)},
                  {{QStringLiteral("uq_") + table.toLower(), {column}, true}}, {}});
    };
    lookup(QStringLiteral("ZlSpColor"), QStringLiteral("SpColor"));
    lookup(QStringLiteral("ZlSpPinPai"), QStringLiteral("SpPinPai"));
    lookup(QStringLiteral("ZlKg"), QStringLiteral("SpKg"));
    // Column names need not follow the table name: ZlInOutType holds ClassName and ZlDW holds
    // DWName.
    lookup(QStringLiteral("ZlInOutType"), QStringLiteral("ClassName"));
    lookup(QStringLiteral("ZlDW"), QStringLiteral("DWName"));
    lookup(QStringLiteral("ZLMoneyType"), QStringLiteral("MoneyType"));
    lookup(QStringLiteral("ZlShType"), QStringLiteral("ShType"));

    // Passwords are kept as salted hashes, far longer than the 20 characters a
    // plain password column would need.
    t.append({QStringLiteral("ZlUserInfo"),
              {key(QStringLiteral("UserCode"), 10), text(QStringLiteral("UserName"), 20),
               text(QStringLiteral("UserPassWord"), 255), text(QStringLiteral("UserNote"), 255),
               integer(QStringLiteral("UseState"), QStringLiteral("1")), text(QStringLiteral("UserWenTi"), 50),
               text(QStringLiteral("UserDaan"), 255)},
              {{QStringLiteral("uq_zluserinfo_code"), {QStringLiteral("UserCode")}, true}},
              {}});

    // MainKey is a plain Integer with the flag set and no default, not an identity, so its values
    // come from the rows that are inserted.
    t.append({QStringLiteral("ZlFunModule"),
              {{QStringLiteral("MainKey"), Type::Integer, 0, {}, true}, integer(QStringLiteral("UpKey")),
               text(QStringLiteral("ModuleEnName"), 50), text(QStringLiteral("ModuleChName"), 50),
               integer(QStringLiteral("IfForm"))},
              {{QStringLiteral("uq_zlfunmodule_key"), {QStringLiteral("MainKey")}, true}},
              {}});

    // (UserCode, MainKey) is unique, and UserCode references ZlUserInfo, which is appended
    // earlier. Each table with a reference in this list comes after the table it names.
    t.append({QStringLiteral("ZlUserModule"),
              {key(QStringLiteral("UserCode"), 10), integer(QStringLiteral("MainKey")),
               integer(QStringLiteral("UpKey")), text(QStringLiteral("ModuleEnName"), 50),
               text(QStringLiteral("ModuleChName"), 50), integer(QStringLiteral("IfForm")),
               integer(QStringLiteral("CanPop"), QStringLiteral("1"))},
              {{QStringLiteral("uq_zlusermodule_user_key"), {QStringLiteral("UserCode"), QStringLiteral("MainKey")}, true}},
              {{QStringLiteral("UserCode"), QStringLiteral("ZlUserInfo"), QStringLiteral("UserCode")}}});

    // ZlCompany has no key, no index and no reference, so nothing in the schema limits it to one
    // row.
    t.append({QStringLiteral("ZlCompany"),
              {text(QStringLiteral("CompanyName"), 255), text(QStringLiteral("CompanyMan"), 255),
               text(QStringLiteral("CompanyAddr"), 255), text(QStringLiteral("CompanyPhone"), 255),
               text(QStringLiteral("CompanyFax"), 255), text(QStringLiteral("CompanyEMail"), 255),
               text(QStringLiteral("CompanyUrl"), 255), text(QStringLiteral("CompanyYB"), 255),
               text(QStringLiteral("CompanyNote"), 255)},
              {}, {}});

    // A one-column table of unique ReportName values.
    t.append({QStringLiteral("ZlReport"),
              {key(QStringLiteral("ReportName"), 255)},
              {{QStringLiteral("uq_zlreport_name"), {QStringLiteral("ReportName")}, true}},
              {}});
    return t;
}

// The register database holds just these two tables.
QList<Table> makeRegisterTables()
{
    QList<Table> t;
    // One row per DBName, which the uq_ index keeps unique.
    t.append({QStringLiteral("MultiDBTable"),
              {key(QStringLiteral("DBName"), 255), text(QStringLiteral("DBData"), 50),
               text(QStringLiteral("DBPwd"), 255), text(QStringLiteral("DBNote"), 255)},
              {{QStringLiteral("uq_multidbtable_name"), {QStringLiteral("DBName")}, true}},
              {}});
    // A single text column with no index and no reference.
    t.append({QStringLiteral("OtherInfo"), {text(QStringLiteral("web003"), 255)}, {}, {}});
    return t;
}

} // namespace

// A linear search without regard to case, so "billcode" finds BillCode. The pointer stays valid as
// long as the Table does, which for the two static lists is the rest of the program.
const Column *Table::column(const QString &n) const
{
    for (const Column &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Names in declaration order, as the column list holds them.
QStringList Table::columnNames() const
{
    QStringList out;
    for (const Column &c : columns)
        out << c.name;
    return out;
}

const QList<Table> &accountTables()
{
    // Built on the first call, which C++ makes thread-safe for a function-local static, and never
    // changed afterwards, so references and pointers into the list stay valid.
    static const QList<Table> tables = makeAccountTables();
    return tables;
}

const QList<Table> &registerTables()
{
    // Built once on the first call, in the same way as accountTables().
    static const QList<Table> tables = makeRegisterTables();
    return tables;
}

const Table *findTable(const QString &name)
{
    // Account tables are searched before register tables, so a name in both lists would resolve to
    // the account table; none of the names declared above occurs in both.
    for (const auto *list : {&accountTables(), &registerTables()})
        for (const Table &t : *list)
            if (t.name.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
    // nullptr when the name is in neither list.
    return nullptr;
}

} // namespace Schema
