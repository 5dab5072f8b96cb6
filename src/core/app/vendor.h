#pragma once

#include <QString>

/** The maker's contacts, in one place. */
namespace Vendor {
inline const QString WebAddress = QStringLiteral("https://www.salesledger.cn");
inline const QString SupportEmail = QStringLiteral("support@salesledger.cn");
inline const QString ChatContact = QStringLiteral("https://www.salesledger.cn/contact");
inline const QString ProductShortCode = QStringLiteral("SL");
}

namespace Vendor {
/** The program's title, shown in the task bar and the main window's caption. */
inline const QString ProductTitle = QStringLiteral("Zanvo销售单打印软件");
}
