#include "core/documents/document_operations.h"

namespace fenk::core {
namespace {

constexpr std::size_t kMaxRecoverySingers = 10000;
constexpr std::size_t kMaxRecoveryEntries = 200001;

} // namespace

bool admitRecoveryDocument(const RecoveryDocumentFact& document,
                           std::span<const PersistedSingerFact> singers,
                           std::span<const RecoveryEntryFact> entries)
{
    if (entries.size() > kMaxRecoveryEntries || singers.size() > kMaxRecoverySingers) {
        return false;
    }
    return fenk_core_recovery_document(&document, singers.data(), singers.size(), entries.data(),
                                       entries.size());
}

LegacyPlan planLegacySession(const LegacySessionFact& session,
                             std::span<const PersistedSingerFact> singers,
                             std::span<const LegacyEntryFact> entries)
{
    LegacyPlan plan{7, 0.0};
    if (!fenk_core_legacy_session(&session, singers.data(), singers.size(), entries.data(),
                                  entries.size(), &plan)) {
        return LegacyPlan{7, 0.0};
    }
    return plan;
}

} // namespace fenk::core
