#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

QVariantList FenkQtQuickOperatorState::tonightBarRows() const
{
    return m_tonightBar.tonightBarRows;
}

} // namespace fenk::qtquick
