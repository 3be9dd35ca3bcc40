#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::fileEditorVisible() const
{
    return m_fileEditor.fileEditorVisible;
}

QString FenkQtQuickOperatorState::fileEditorFolder() const
{
    return m_fileEditor.fileEditorFolder;
}

QVariantList FenkQtQuickOperatorState::fileEditorRows() const
{
    return m_fileEditor.fileEditorRows;
}

QVariantMap FenkQtQuickOperatorState::fileEditorTag() const
{
    return m_fileEditor.fileEditorTag;
}

QString FenkQtQuickOperatorState::fileEditorStatus() const
{
    return m_fileEditor.fileEditorStatus;
}

} // namespace fenk::qtquick
