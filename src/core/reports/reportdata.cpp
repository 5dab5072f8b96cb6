/*
 * Copies the price, count and money display patterns from the application context.
 */
#include "reportdata.h"

#include "app/appcontext.h"

ReportPatterns ReportPatterns::of(const AppContext &ctx)
{
    return {ctx.PriceSet, ctx.CountSet, ctx.MoneySet};
}
