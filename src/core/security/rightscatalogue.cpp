/*
 * Builds, once, the list of rights rows that a new account set receives. Menu entries come first,
 * keyed 1, 2, 3… in menu order with UpKey 0. Then, for seven gated windows, each control of that
 * window follows, keyed from its parent's key. The result lives in a function-local static, so
 * every caller gets the same list.
 */
#include "rightscatalogue.h"

#include <QPair>

namespace {

using Item = QPair<QString, QString>;

// Second-level items of the main menu, in menu order.
const QList<Item> &menuItems()
{
    // Position in this list becomes the MainKey that build gives each item, starting at 1.
    // Inserting or moving an entry renumbers every later menu right and the keys of its children.
    static const QList<Item> items = {
        {QStringLiteral("mmSysSet"), QStringLiteral("系统参数设置")},
        {QStringLiteral("mmNetConne"), QStringLiteral("服务器连接设置")},
        {QStringLiteral("mmOperMan"), QStringLiteral("系统操作员管理")},
        {QStringLiteral("mmModWenTi"), QStringLiteral("修改密码提示问题")},
        {QStringLiteral("mmModPas"), QStringLiteral("修改我的登陆密码")},
        {QStringLiteral("mmBackup"), QStringLiteral("备份当前账套数据")},
        {QStringLiteral("mmRest"), QStringLiteral("恢复旧的账套数据")},
        {QStringLiteral("mmReBuildData"), QStringLiteral("压缩整理当前账套")},
        {QStringLiteral("mmSQL"), QStringLiteral("SQL命令维护工具")},
        {QStringLiteral("mmClean"), QStringLiteral("系统状态初始化管理")},
        {QStringLiteral("mmClose"), QStringLiteral("关闭打开的所有页面")},
        {QStringLiteral("N9"), QStringLiteral("重启软件")},
        {QStringLiteral("N12"), QStringLiteral("锁定系统")},
        {QStringLiteral("mmOut"), QStringLiteral("退出系统")},
        {QStringLiteral("mmCustom"), QStringLiteral("客户资料管理")},
        {QStringLiteral("mmEmp"), QStringLiteral("员工资料管理")},
        {QStringLiteral("mmSpKg"), QStringLiteral("规格型号管理")},
        {QStringLiteral("mmDW"), QStringLiteral("计量单位管理")},
        {QStringLiteral("mmCls"), QStringLiteral("货品分类管理")},
        {QStringLiteral("mmSpInfo"), QStringLiteral("货品资料管理")},
        {QStringLiteral("mmMoneyType"), QStringLiteral("结算方式管理")},
        {QStringLiteral("mmShType"), QStringLiteral("提货方式管理")},
        {QStringLiteral("mmSXCH"), QStringLiteral("销售出库单据管理")},
        {QStringLiteral("mmSXTH"), QStringLiteral("销售退货单据管理")},
        {QStringLiteral("mmSXSK"), QStringLiteral("销售收款单据管理")},
        {QStringLiteral("mmDaySaleReport"), QStringLiteral("每日销售统计报表")},
        {QStringLiteral("mmMonthSaleReport"), QStringLiteral("每月销售统计报表")},
        {QStringLiteral("mmYearSaleReport"), QStringLiteral("年终销售统计报表")},
        {QStringLiteral("mmSXCHDetail"), QStringLiteral("销售出库明细报表")},
        {QStringLiteral("mmSXTHDetail"), QStringLiteral("销售退货明细报表")},
        {QStringLiteral("mmkhsum"), QStringLiteral("按客户统计销售报表")},
        {QStringLiteral("mmempsum"), QStringLiteral("按经手人统计销售报表")},
        {QStringLiteral("mmspsum"), QStringLiteral("按货品统计销售报表")},
        {QStringLiteral("mmYSSum"), QStringLiteral("应收客户账款总帐")},
        {QStringLiteral("mmYs"), QStringLiteral("应收客户账款对账单")},
        {QStringLiteral("N5"), QStringLiteral("系统帮助说明")},
        {QStringLiteral("N3"), QStringLiteral("升级到网络版")},
        {QStringLiteral("N13"), QStringLiteral("转换为单机版")},
        {QStringLiteral("N11"), QStringLiteral("联系我们")},
        {QStringLiteral("mmUpdate"), QStringLiteral("在线更新")},
        {QStringLiteral("N65"), QStringLiteral("关于...")},
    };
    return items;
}

// These are the buttons shared by the list windows. There are 14 entries, so their children get
// suffixes 1 to 14.
const QList<Item> &listControls()
{
    static const QList<Item> items = {
        {QStringLiteral("btnAdd"), QStringLiteral("新增")},       {QStringLiteral("btnMod"), QStringLiteral("修改")},
        {QStringLiteral("btnDel"), QStringLiteral("删除")},       {QStringLiteral("btnView"), QStringLiteral("查看")},
        {QStringLiteral("btnRefresh"), QStringLiteral("刷新")},   {QStringLiteral("btnExcel"), QStringLiteral("导出")},
        {QStringLiteral("btnPrint"), QStringLiteral("打印")},     {QStringLiteral("btnFirst"), QStringLiteral("首笔")},
        {QStringLiteral("btnUp"), QStringLiteral("上笔")},        {QStringLiteral("btnNext"), QStringLiteral("下笔")},
        {QStringLiteral("btnLast"), QStringLiteral("尾笔")},      {QStringLiteral("btnSet"), QStringLiteral("设置")},
        {QStringLiteral("btnClose"), QStringLiteral("退出")},     {QStringLiteral("btnSearch"), QStringLiteral("查询")},
    };
    return items;
}

QList<Item> billControls()
{
    // Bill windows start from the list controls with the same names and order. The first (btnAdd)
    // is relabelled and three more are added at the end, 17 in all. Keeping btnAdd first is what
    // makes items[0] the entry to relabel.
    QList<Item> items = listControls();
    items[0].second = QStringLiteral("新开单");
    items << Item{QStringLiteral("btnSh"), QStringLiteral("审核")} << Item{QStringLiteral("btnNoSh"), QStringLiteral("去审")}
          << Item{QStringLiteral("btnSave"), QStringLiteral("保存")};
    return items;
}

QList<Item> userManagerControls()
{
    return {{QStringLiteral("btnAdd"), QStringLiteral("新建")},       {QStringLiteral("btnMod"), QStringLiteral("修改")},
            {QStringLiteral("btnDel"), QStringLiteral("删除")},       {QStringLiteral("btnSave"), QStringLiteral("保存权限")},
            {QStringLiteral("btnSelectAll"), QStringLiteral("全选")}, {QStringLiteral("btnClean"), QStringLiteral("全清")},
            {QStringLiteral("btnClose"), QStringLiteral("退出")}};
}

QList<RightEntry> build()
{
    QList<RightEntry> out;
    int key = 0;
    for (const Item &m : menuItems()) {
        ++key;
        // Menu rows get a key counted from 1, UpKey 0 for a top-level row, and IfForm 1.
        out.append({key, 0, m.first, m.second, 1});
    }
    const auto children = [&](const QString &parent, const QList<Item> &controls) {
        // Looks up the parent's key by name among the menu rows (IfForm 1) already in out. All
        // seven names passed below are in the menu list.
        int parentKey = 0;
        for (const RightEntry &e : out)
            if (e.IfForm == 1 && e.ModuleEnName == parent)
                parentKey = e.MainKey;
        int i = 0;
        for (const Item &c : controls)
            out.append({parentKey * 100 + ++i, parentKey, c.first, c.second, 0});
    };
    children(QStringLiteral("mmEmp"), listControls());
    children(QStringLiteral("mmCustom"), listControls());
    children(QStringLiteral("mmSpInfo"), listControls());
    // mmSXCH is item 23, so its 17 bill controls take keys 2301 to 2317.
    children(QStringLiteral("mmSXCH"), billControls());
    children(QStringLiteral("mmSXTH"), billControls());
    children(QStringLiteral("mmSXSK"), billControls());
    children(QStringLiteral("mmOperMan"), userManagerControls());
    return out;
}

} // namespace

const QList<RightEntry> &rightsCatalogue()
{
    // The list is built on the first call, and the static keeps every later call returning that
    // same list.
    static const QList<RightEntry> catalogue = build();
    return catalogue;
}
