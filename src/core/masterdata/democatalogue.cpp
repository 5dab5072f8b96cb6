/*
 * Holds the fixed demo catalogue: product leaves, cities and a set of word lists. Each is built on
 * its first call into a function-local static and returned by reference afterwards. Compact
 * strings keep the tables short. split() breaks '|'-separated lists, and items() parses the
 * "stem=spec/unit/price;..." form into Item records whose variants carry prices in hundredths.
 * leaf() combines a category path, brand and flavour lists and the items into a Leaf. The SL_LIST
 * macro produces the word lists, one accessor per list.
 */
#include "democatalogue.h"

namespace DemoCatalogue {

namespace {

// Empty pieces are dropped, so an empty string, a QString() argument, or a doubled or trailing '|'
// adds no empty entries. "佳味|麦香园" gives two names, and {} gives an empty list.
QStringList split(const QString &s)
{
    return s.split(u'|', Qt::SkipEmptyParts);
}

// Items as "stem=spec/unit/yuan;spec/unit/yuan|stem=..."; a stem written "+汁" needs a flavour.
// Unit and price are the last two fields, so a spec may hold a "/" itself ("24/6 1000枚").
QList<Item> items(const QString &text)
{
    QList<Item> out;
    // Each '|'-separated piece is one stem with all its variants. For example,
    // "苏打饼干=100g/包/3.5;400g/袋/9.9;1kg/箱/22" is one Item with three variants.
    for (const QString &item : split(text)) {
        // The first '=' ends the stem; every stem in the tables here has one.
        const int eq = item.indexOf(u'=');
        // The stem is everything before the '='; the other members start empty or at their
        // defaults.
        Item it{item.left(eq), {}};
        // Only the leading '+' is removed: "+面" becomes stem "面" with needsFlavour set, and "+汁"
        // becomes "汁" the same way.
        if (it.stem.startsWith(u'+')) {
            it.stem.remove(0, 1);
            it.needsFlavour = true;
        }
        // Variants are separated by ';' with empty pieces dropped, so a trailing ';' adds nothing.
        for (const QString &v : item.mid(eq + 1).split(u';', Qt::SkipEmptyParts)) {
            // Price and unit are found from the right. In "24/6 1000枚/盒/2.5", priceAt is the last
            // '/' and unitAt the one before it, so the spec is "24/6 1000枚" and the unit "盒", with
            // the earlier '/' kept in the spec.
            const int priceAt = v.lastIndexOf(u'/');
            const int unitAt = v.lastIndexOf(u'/', priceAt - 1);
            // The price text is scaled by 100 and rounded, so "3.5" gives 350 and "22.8" gives
            // 2280. qRound absorbs a product that lands a hair off the whole number. A "×" inside
            // a spec such as "550ml×24" stays part of the spec.
            it.variants.append({v.left(unitAt), v.mid(unitAt + 1, priceAt - unitAt - 1),
                                qRound(v.mid(priceAt + 1).toDouble() * 100)});
        }
        // Items keep the order they have in the text, and each variant keeps its order within its
        // item.
        out << it;
    }
    return out;
}

// The path splits on every '/' without dropping empties, so "食品/粮油调味/食用油" gives three levels and
// "饮料/饮用水" gives two. Brands and flavours go through split(), so a {} flavour argument yields an
// empty list.
Leaf leaf(const QString &path, const QString &brands, const QString &flavours, const QString &itemText)
{
    return {path.split(u'/'), split(brands), split(flavours), items(itemText)};
}

} // namespace

const QList<Leaf> &leaves()
{
    // The list is built once, on the first call; later calls return the same list. One path may
    // appear in several leaves, as 食品/休闲零食 does three times, each time with its own flavours and
    // items. An item text may run over adjacent literals, which the compiler joins before parsing,
    // as the A4复印纸 variants do after their ';'.
    static const QList<Leaf> list{
        leaf(QStringLiteral("食品/饼干糕点"), QStringLiteral("佳味|麦香园|乐享|金禾"),
             QStringLiteral("原味|香葱味|芝麻味|椰子味|牛奶味"),
             QStringLiteral("苏打饼干=100g/包/3.5;400g/袋/9.9;1kg/箱/22|夹心饼干=106g/包/4.5;390g/袋/12.8|"
                            "威化饼干=150g/袋/6.8;500g/盒/18|曲奇饼干=100g/盒/8.8;408g/盒/29.9|"
                            "蛋卷=90g/袋/5.5;258g/盒/15.8|鸡蛋糕=500g/袋/13.8;1kg/箱/25")),
        leaf(QStringLiteral("食品/方便食品"), QStringLiteral("佳味|速享|家味道"),
             QStringLiteral("红烧牛肉|香辣牛肉|老坛酸菜|鲜虾鱼板|番茄鸡蛋"),
             QStringLiteral("+面=105g/包/3;5连包/提/13.5;24包/箱/58|桶面=120g/桶/4.5;12桶/箱/52|"
                            "拌面=130g/袋/5.5|米粉=268g/袋/8.8")),
        leaf(QStringLiteral("食品/休闲零食"), QStringLiteral("乐享|鲜之源|果园坊"),
             QStringLiteral("原味|五香|焦糖|山核桃味"),
             QStringLiteral("瓜子=260g/袋/9.9;500g/袋/16.8|花生=350g/袋/11.8")),
        leaf(QStringLiteral("食品/休闲零食"), QStringLiteral("乐享|鲜之源|果园坊"),
             QStringLiteral("原味|五香|麻辣|沙嗲"),
             QStringLiteral("牛肉干=100g/袋/29.8;250g/盒/68|豆干=108g/袋/6.8;500g/箱/25")),
        leaf(QStringLiteral("食品/休闲零食"), QStringLiteral("乐享|鲜之源|果园坊"), {},
             QStringLiteral("盐焗开心果=150g/袋/26.8;500g/罐/79|每日坚果=25g×30/盒/99|坚果礼盒=750g/盒/128")),
        leaf(QStringLiteral("食品/粮油调味/食用油"), QStringLiteral("金禾|丰谷|福满仓"), {},
             QStringLiteral("压榨花生油=900ml/瓶/32;5L/桶/139|菜籽油=1.8L/瓶/32;5L/桶/79|"
                            "玉米油=900ml/瓶/22.8;5L/桶/89|调和油=5L/桶/69|芝麻油=400ml/瓶/26.8")),
        leaf(QStringLiteral("食品/粮油调味/调味品"), QStringLiteral("鲜之源|老味坊|福满仓"), {},
             QStringLiteral("生抽=500ml/瓶/8.9;1.9L/桶/25|老抽=500ml/瓶/9.9|香醋=500ml/瓶/7.5|"
                            "蚝油=700g/瓶/12.8|料酒=500ml/瓶/6.5|食盐=400g/袋/3|白砂糖=400g/袋/6.9;1kg/袋/13.8|"
                            "辣椒酱=280g/瓶/10.9")),
        leaf(QStringLiteral("食品/粮油调味/米面"), QStringLiteral("丰谷|金禾|北田"), {},
             QStringLiteral("东北大米=5kg/袋/45;10kg/袋/86|长粒香米=5kg/袋/49.9|糯米=2.5kg/袋/26|"
                            "高筋面粉=2.5kg/袋/19.8;5kg/袋/36|挂面=1kg/把/9.8|小米=1kg/袋/15.8")),
        leaf(QStringLiteral("饮料/饮用水"), QStringLiteral("清泉|山溪|雪源"), {},
             QStringLiteral("饮用纯净水=550ml/瓶/1.5;1.5L/瓶/3;550ml×24/箱/28|天然矿泉水=550ml/瓶/2;550ml×24/箱/42|"
                            "苏打水=350ml/瓶/4;350ml×24/箱/79|桶装水=18.9L/桶/18")),
        leaf(QStringLiteral("饮料/果汁饮料"), QStringLiteral("果乐|鲜果园"),
             QStringLiteral("橙|苹果|葡萄|芒果|桃|山楂"),
             QStringLiteral("+汁=1L/盒/12.8;250ml×12/箱/42|果汁饮料=450ml/瓶/3.5;1.5L/瓶/8.5;450ml×15/箱/48|"
                            "果粒饮料=420ml/瓶/4;420ml×15/箱/55")),
        leaf(QStringLiteral("饮料/茶饮料"), QStringLiteral("茗香|山溪"), {},
             QStringLiteral("冰红茶=500ml/瓶/3;1L/瓶/5;500ml×15/箱/40|绿茶=500ml/瓶/3;500ml×15/箱/40|"
                            "乌龙茶=500ml/瓶/4.5;500ml×15/箱/60|茉莉花茶=500ml/瓶/3.5|柠檬茶=500ml/瓶/4")),
        leaf(QStringLiteral("饮料/碳酸饮料"), QStringLiteral("畅爽|冰点"), {},
             QStringLiteral("可乐=330ml/罐/2.5;2L/瓶/7.5;330ml×24/箱/52|柠檬味汽水=500ml/瓶/3|"
                            "橙味汽水=500ml/瓶/3;2L/瓶/7|苏打汽水=330ml×24/箱/55")),
        leaf(QStringLiteral("饮料/乳制品"), QStringLiteral("牧场|草原情"), {},
             QStringLiteral("纯牛奶=250ml/盒/3.5;250ml×12/箱/52;1L/盒/13.8|高钙牛奶=250ml×12/箱/55|"
                            "原味酸奶=200g/杯/5.5;100g×8/组/22|草莓味乳饮料=200ml×24/箱/45|"
                            "全脂奶粉=400g/袋/39;900g/罐/128")),
        leaf(QStringLiteral("酒类/白酒"), QStringLiteral("古窖|醇香坊"), {},
             QStringLiteral("浓香型白酒=42度500ml/瓶/68;52度500ml/瓶/158;52度500ml×6/箱/888|"
                            "酱香型白酒=53度500ml/瓶/298|清香型白酒=42度475ml/瓶/45|高粱酒=50度2.5L/桶/128")),
        leaf(QStringLiteral("酒类/啤酒"), QStringLiteral("麦田|冰点"), {},
             QStringLiteral("清爽啤酒=500ml/罐/3.5;500ml×12/箱/38|纯生啤酒=330ml/瓶/5;330ml×24/箱/98|"
                            "精酿啤酒=500ml/罐/12;500ml×6/组/66|黑啤=500ml/罐/8")),
        leaf(QStringLiteral("酒类/葡萄酒"), QStringLiteral("山谷酒庄|紫晶"), {},
             QStringLiteral("干红葡萄酒=750ml/瓶/88;750ml×6/箱/498|干白葡萄酒=750ml/瓶/78|"
                            "甜型葡萄酒=750ml/瓶/59")),
        leaf(QStringLiteral("日用品/个人洗护/洗发护发"), QStringLiteral("柔然|净美|清新"),
             QStringLiteral("去屑|柔顺|控油|滋养"),
             QStringLiteral("洗发水=200ml/瓶/22.9;400ml/瓶/39.9;750ml/瓶/59.9|护发素=400ml/瓶/35.9|"
                            "发膜=250g/瓶/45")),
        leaf(QStringLiteral("日用品/个人洗护/沐浴用品"), QStringLiteral("柔然|净美|清新"),
             QStringLiteral("牛奶|玫瑰|薄荷|橄榄"),
             QStringLiteral("沐浴露=720ml/瓶/39.9;1L/瓶/49.9|香皂=100g/块/4.5;100g×3/组/12|"
                            "洗手液=300ml/瓶/12.9;500ml/袋/15.9")),
        leaf(QStringLiteral("日用品/个人洗护/口腔护理"), QStringLiteral("洁丽|清新"), {},
             QStringLiteral("美白牙膏=120g/支/13.9;180g/支/19.9|防蛀牙膏=140g/支/12.5|"
                            "软毛牙刷=单支装/支/6.9;4支装/盒/19.9|电动牙刷=充电式/盒/199|漱口水=500ml/瓶/29.9")),
        leaf(QStringLiteral("日用品/家庭清洁"), QStringLiteral("洁丽|净美|亮洁"), {},
             QStringLiteral("洗衣液=2kg/瓶/32.9;3kg/桶/45.9|洗衣粉=1.7kg/袋/19.9|洗洁精=1.5kg/瓶/14.9|"
                            "消毒液=1.2kg/瓶/18.9|玻璃清洁剂=500ml/瓶/12.9|垃圾袋=50只/卷/5.9|百洁布=10片/包/6.9")),
        leaf(QStringLiteral("日用品/纸品"), QStringLiteral("清风谷|柔云"), {},
             QStringLiteral("抽纸=3层×130抽/包/3.5;3层×130抽×6/提/18.9;24包/箱/69|卷纸=10卷/提/25.9;27卷/箱/62|"
                            "手帕纸=10包/条/6.9|湿巾=80片/包/12.9|厨房用纸=2卷/提/12.9")),
        leaf(QStringLiteral("文具/书写工具"), QStringLiteral("墨林|博雅|易写"), QStringLiteral("黑色|蓝色|红色"),
             QStringLiteral("中性笔=0.5mm/支/2;0.5mm×12/盒/18|圆珠笔=0.7mm/支/1.5;0.7mm×12/盒/12|"
                            "签字笔=0.5mm/支/3.5|记号笔=粗头/支/3|白板笔=可擦/支/2.5;10支装/盒/22")),
        leaf(QStringLiteral("文具/本册纸张"), QStringLiteral("博雅|文华"), {},
             QStringLiteral("笔记本=A5/本/8.8;B5/本/12.8|软抄本=B5 5本装/包/15|A4复印纸=A4 70g 500张/包/25;"
                            "A4 70g 500张×5/箱/118|便利贴=76×76mm/本/3.5|牛皮纸信封=5号 100个/包/15")),
        leaf(QStringLiteral("文具/办公用品"), QStringLiteral("文华|办公宝"), {},
             QStringLiteral("订书机=12#/个/15;重型/个/48|订书钉=24/6 1000枚/盒/2.5|文件夹=A4/个/6.5|"
                            "长尾夹=19mm 12只/盒/5;41mm 12只/盒/12|计算器=12位/个/35|固体胶=21g/支/3.5|"
                            "剪刀=中号/把/8.8|美工刀=18mm/把/6")),
        leaf(QStringLiteral("五金/手动工具"), QStringLiteral("锐达|力达|捷工"), {},
             QStringLiteral("钢丝钳=8寸/把/35;6寸/把/28|尖嘴钳=6寸/把/26|活动扳手=10寸/把/32|"
                            "十字螺丝刀=6×150mm/把/12|羊角锤=0.5kg/把/28|钢卷尺=5m/个/15;7.5m/个/22|"
                            "内六角扳手套装=9件套/套/29")),
        leaf(QStringLiteral("五金/电动工具"), QStringLiteral("锐达|恒力"), {},
             QStringLiteral("充电手电钻=12V/台/199;20V/套/399|冲击钻=710W/台/268|角磨机=800W/台/189|"
                            "电锤=800W/台/329|热风枪=2000W/台/159")),
        leaf(QStringLiteral("五金/紧固件"), QStringLiteral("固力|恒力"), {},
             QStringLiteral("自攻螺丝=M4×20 500只/盒/15|膨胀螺栓=M8×80 100套/盒/38|六角螺栓=M10×50/千克/18|"
                            "平垫片=M8 500只/包/9|弹簧垫片=M8 500只/包/10|抽芯铆钉=4×10 1000只/盒/22")),
        leaf(QStringLiteral("五金/电工材料"), QStringLiteral("明辉|安联"), {},
             QStringLiteral("电线=BV2.5平方 100米/卷/229;BV4平方 100米/卷/359|绝缘胶布=10米/卷/2.5|"
                            "五孔插座=86型/个/12.8|单开开关=86型/个/9.8|接线板=3米 五位/个/39|空气开关=2P 32A/个/45")),
        leaf(QStringLiteral("家电/小家电"), QStringLiteral("暖居|美厨"), {},
             QStringLiteral("电热水壶=1.7L/台/89|电饭煲=4L/台/299|电磁炉=2100W/台/229|豆浆机=1.2L/台/259|"
                            "电吹风=1800W/台/99|加湿器=4L/台/129|电风扇=落地扇/台/169")),
        leaf(QStringLiteral("家电/照明灯具"), QStringLiteral("明辉|亮点"), {},
             QStringLiteral("LED球泡灯=9W/个/9.9;18W/个/19.9|LED灯管=T8 18W/支/16|吸顶灯=36W/盏/169|"
                            "护眼台灯=5W/盏/129|应急灯=双头/个/59")),
    };
    // The reference stays valid for the rest of the program, since the list is static.
    return list;
}

const QList<City> &cities()
{
    // Each entry gives five values in the order of City's members. The first is a null QString for
    // 北京市, 上海市, 天津市 and 重庆市 and a province name for the rest. The last is a '|' list turned into a
    // QStringList by split().
    static const QList<City> list{
        {QString(), QStringLiteral("北京市"), QStringLiteral("010"), QStringLiteral("110105"),
         split(QStringLiteral("朝阳区|海淀区|丰台区|通州区"))},
        {QString(), QStringLiteral("上海市"), QStringLiteral("021"), QStringLiteral("310115"),
         split(QStringLiteral("浦东新区|闵行区|徐汇区|嘉定区"))},
        {QString(), QStringLiteral("天津市"), QStringLiteral("022"), QStringLiteral("120104"),
         split(QStringLiteral("南开区|河西区|滨海新区"))},
        {QString(), QStringLiteral("重庆市"), QStringLiteral("023"), QStringLiteral("500103"),
         split(QStringLiteral("渝中区|江北区|南岸区"))},
        {QStringLiteral("广东省"), QStringLiteral("广州市"), QStringLiteral("020"), QStringLiteral("440106"),
         split(QStringLiteral("天河区|越秀区|白云区|番禺区"))},
        {QStringLiteral("广东省"), QStringLiteral("深圳市"), QStringLiteral("0755"), QStringLiteral("440305"),
         split(QStringLiteral("南山区|福田区|宝安区|龙岗区"))},
        {QStringLiteral("广东省"), QStringLiteral("东莞市"), QStringLiteral("0769"), QStringLiteral("441900"),
         split(QStringLiteral("南城街道|东城街道|长安镇"))},
        {QStringLiteral("浙江省"), QStringLiteral("杭州市"), QStringLiteral("0571"), QStringLiteral("330106"),
         split(QStringLiteral("西湖区|拱墅区|滨江区|萧山区"))},
        {QStringLiteral("浙江省"), QStringLiteral("宁波市"), QStringLiteral("0574"), QStringLiteral("330203"),
         split(QStringLiteral("海曙区|江北区|鄞州区"))},
        {QStringLiteral("浙江省"), QStringLiteral("温州市"), QStringLiteral("0577"), QStringLiteral("330302"),
         split(QStringLiteral("鹿城区|龙湾区|瓯海区"))},
        {QStringLiteral("江苏省"), QStringLiteral("南京市"), QStringLiteral("025"), QStringLiteral("320102"),
         split(QStringLiteral("玄武区|秦淮区|鼓楼区|江宁区"))},
        {QStringLiteral("江苏省"), QStringLiteral("苏州市"), QStringLiteral("0512"), QStringLiteral("320505"),
         split(QStringLiteral("姑苏区|虎丘区|吴中区|相城区"))},
        {QStringLiteral("江苏省"), QStringLiteral("无锡市"), QStringLiteral("0510"), QStringLiteral("320213"),
         split(QStringLiteral("梁溪区|滨湖区|新吴区"))},
        {QStringLiteral("山东省"), QStringLiteral("济南市"), QStringLiteral("0531"), QStringLiteral("370102"),
         split(QStringLiteral("历下区|市中区|槐荫区"))},
        {QStringLiteral("山东省"), QStringLiteral("青岛市"), QStringLiteral("0532"), QStringLiteral("370202"),
         split(QStringLiteral("市南区|市北区|崂山区|黄岛区"))},
        {QStringLiteral("福建省"), QStringLiteral("厦门市"), QStringLiteral("0592"), QStringLiteral("350203"),
         split(QStringLiteral("思明区|湖里区|集美区"))},
        {QStringLiteral("福建省"), QStringLiteral("福州市"), QStringLiteral("0591"), QStringLiteral("350102"),
         split(QStringLiteral("鼓楼区|台江区|仓山区"))},
        {QStringLiteral("湖北省"), QStringLiteral("武汉市"), QStringLiteral("027"), QStringLiteral("420106"),
         split(QStringLiteral("武昌区|江汉区|洪山区|汉阳区"))},
        {QStringLiteral("湖南省"), QStringLiteral("长沙市"), QStringLiteral("0731"), QStringLiteral("430103"),
         split(QStringLiteral("天心区|岳麓区|芙蓉区|雨花区"))},
        {QStringLiteral("四川省"), QStringLiteral("成都市"), QStringLiteral("028"), QStringLiteral("510107"),
         split(QStringLiteral("武侯区|锦江区|青羊区|成华区"))},
        {QStringLiteral("河南省"), QStringLiteral("郑州市"), QStringLiteral("0371"), QStringLiteral("410105"),
         split(QStringLiteral("金水区|中原区|二七区"))},
        {QStringLiteral("陕西省"), QStringLiteral("西安市"), QStringLiteral("029"), QStringLiteral("610113"),
         split(QStringLiteral("雁塔区|碑林区|未央区"))},
        {QStringLiteral("安徽省"), QStringLiteral("合肥市"), QStringLiteral("0551"), QStringLiteral("340104"),
         split(QStringLiteral("蜀山区|包河区|庐阳区"))},
        {QStringLiteral("辽宁省"), QStringLiteral("沈阳市"), QStringLiteral("024"), QStringLiteral("210102"),
         split(QStringLiteral("和平区|沈河区|皇姑区"))},
    };
    return list;
}

// Expands to an accessor that splits its text on first call into a static QStringList. Adjacent
// string literals, as in roads, are joined before the split, so a '|' ending one literal separates
// its last word from the next literal's first.
#define SL_LIST(name, text)                                                                                       \
    const QStringList &name()                                                                                     \
    {                                                                                                             \
        static const QStringList list = split(QStringLiteral(text));                                            \
        return list;                                                                                              \
    }

// Each SL_LIST line defines one accessor in DemoCatalogue, and the #undef below ends the macro
// there. Entries of different lengths sit side by side, such as the one- and two-character given
// names, and split() keeps each one as written.
SL_LIST(roads, "人民路|解放路|中山路|建设路|文化路|长江路|新华路|和平路|胜利路|幸福路|工业路|延安路|"
               "学府路|光明路|朝阳路|青年路|滨江路|环城北路|友谊路|金桥路|科技路|商业街|振兴路|东风路")
SL_LIST(surnames, "王|李|张|刘|陈|杨|黄|赵|吴|周|徐|孙|马|朱|胡|郭|何|高|林|罗|郑|梁|谢|宋|唐|许|韩|冯|邓|曹|"
                  "彭|曾|肖|田|董|袁|潘|蒋|蔡|余|杜|叶|程|苏|魏|吕|丁|任|沈|姚")
SL_LIST(maleGiven, "伟|强|磊|军|洋|勇|杰|涛|明|超|刚|辉|建国|鹏|飞|宇|浩|凯|斌|志强|俊|峰|鑫|波|海|晨|国庆|文|华|永")
SL_LIST(femaleGiven, "芳|娜|敏|静|丽|艳|娟|秀英|霞|平|桂英|玉兰|红|晓燕|雪|婷|欣|琳|佳|慧|丹|萍|颖|倩|璐|婧|梅|莉")
SL_LIST(tradeNameChars, "恒|达|鑫|盛|华|泰|丰|隆|源|佳|和|兴|旺|福|瑞|祥|宏|嘉|正|信|益|德|安|顺|通|汇|金|永|新|联|"
                        "诚|利|宝|海|天")
SL_LIST(industries, "商贸|贸易|食品|百货|日用品|五金|电器|副食品|酒业|物资|供应链|实业")
SL_LIST(companyForms, "有限公司|有限责任公司|商行|经营部")
SL_LIST(shopForms, "超市|便利店|百货商店|副食店|五金店|批发部|烟酒店")
SL_LIST(banks, "中国工商银行|中国农业银行|中国银行|中国建设银行|交通银行|招商银行|兴业银行|中国邮政储蓄银行")
SL_LIST(customerNotes, "月结30天|老客户|需开增值税专用发票|周末不送货|货到付款|季度对账|送货前电话联系")
SL_LIST(productNotes, "热销|新品|季节性商品|促销款|整箱优惠")
SL_LIST(colours, "红色|蓝色|黑色|白色|灰色|绿色|黄色|银色")
SL_LIST(inOutTypes, "销售出库|销售退货|采购入库|采购退货|盘点盈亏|调拨")
SL_LIST(moneyTypes, "现金|银行转账|支票|月结|微信支付|支付宝")
SL_LIST(deliveryTypes, "送货上门|客户自提|物流托运|快递")
SL_LIST(mailDomains, "example.com|example.cn|example.net")

#undef SL_LIST

}
