#pragma once

#include "app/error.h"

#include <functional>

/** Why a backup, restore or compaction stopped. The account set is untouched whenever one is thrown. */
class MaintenanceError : public SalesError
{
public:
    enum class Kind {
        Failed,          ///< anything else; the text says what
        SourceMissing,   ///< the file to copy from is not there
        TargetExists,    ///< a backup never overwrites a file
        NotAccountSet,   ///< the copy is not a sound account set (integrity or schema)
        InUse,           ///< another connection holds the account set
        FolderMissing,   ///< the backup folder does not exist
    };
    MaintenanceError(Kind kind, const QString &text) : SalesError(text), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

namespace Maintenance {

/** Reports a step ("正在备份…") and how far it is, 0 to 100, or -1 when unknown. */
using Progress = std::function<void(const QString &step, int percent)>;

/**
 * Test seam: called with the name of each step just before it runs
 * ("copy", "check", "lock", "safety-copy", "replace", "rotate"); a hook that
 * throws stops the operation there, as a failure of that step would.
 */
using FaultHook = std::function<void(const QString &step)>;
void setFaultHook(FaultHook hook);
/** Runs the hook for `step` (no-op without one). */
void faultPoint(const QString &step);

}
