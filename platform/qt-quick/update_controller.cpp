#include "platform/qt-quick/update_controller.h"

namespace fenk::qtquick {

FenkUpdateController::FenkUpdateController(QObject* parent) : QObject(parent) {}

bool FenkUpdateController::updateAvailable() const
{
    return false;
}

void FenkUpdateController::openReview()
{
    emit reviewRequested();
}

} // namespace fenk::qtquick
