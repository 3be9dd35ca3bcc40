#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/library_search.h"
#include "core/api/fenk_api.h"

namespace fenk::qtquick {

int FenkQtQuickOperatorState::commonSearchCacheWordLimit() const
{
    return m_commonCache.commonSearchCacheWordLimit;
}

void FenkQtQuickOperatorState::setCommonSearchCacheWordLimit(int value)
{
    forwardToFeature(FenkOperatorFeature::Library, "setCommonSearchCacheWordLimit", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::commonSearchCacheMinimumWords() const
{
    return fenk_common_cache_minimum_words();
}

int FenkQtQuickOperatorState::commonSearchCacheMaximumWords() const
{
    return fenk_common_cache_maximum_words();
}

QString FenkQtQuickOperatorState::commonSearchCacheStatus() const
{
    return commonCacheStatusText(commonCacheStatusSnapshot(m_core, m_library.songCount));
}

} // namespace fenk::qtquick
