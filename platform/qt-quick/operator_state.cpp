#include "platform/qt-quick/operator_state.h"

#include "core/api/fenk_api.h"

namespace fenk::qtquick {

FenkQtQuickOperatorState::FenkQtQuickOperatorState(QObject* parent)
    : QObject(parent)
    , m_core(fenk_core_create())
{
}

FenkQtQuickOperatorState::~FenkQtQuickOperatorState()
{
    // The core accepts a null handle.
    fenk_core_destroy(m_core);
}

void FenkQtQuickOperatorState::setFeatureSeam(FenkOperatorFeature feature, FenkFeatureSeam* seam)
{
    m_seams[static_cast<std::size_t>(feature)] = seam;
}

QVariant FenkQtQuickOperatorState::forwardToFeature(FenkOperatorFeature feature, std::string_view operation,
                                                    const QVariantList& arguments) const
{
    FenkFeatureSeam* seam = m_seams[static_cast<std::size_t>(feature)];
    return seam ? seam->invoke(operation, arguments) : QVariant();
}

} // namespace fenk::qtquick
