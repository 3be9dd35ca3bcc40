#include "platform/qt-quick/workflow_automation.h"

#include <QtGlobal>

namespace fenk::qtquick {

QString isolatedUiSmokeDataRoot()
{
    return qEnvironmentVariable("FENK_UI_SMOKE_DATA_ROOT").trimmed();
}

} // namespace fenk::qtquick
