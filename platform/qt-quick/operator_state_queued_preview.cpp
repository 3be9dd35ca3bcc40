#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

QString FenkQtQuickOperatorState::queuedPreviewTitle() const
{
    return m_queuedPreview.queuedPreviewTitle;
}

QString FenkQtQuickOperatorState::queuedPreviewSinger() const
{
    return m_queuedPreview.queuedPreviewSinger;
}

QString FenkQtQuickOperatorState::queuedPreviewCdgPath() const
{
    return m_queuedPreview.queuedPreviewCdgPath;
}

QString FenkQtQuickOperatorState::queuedPreviewCdgFrameDataUrl() const
{
    return m_queuedPreview.queuedPreviewCdgFrameDataUrl;
}

} // namespace fenk::qtquick
