#pragma once

#include <QString>

namespace fenk::qtquick {

// Any thread. The data root that an isolated interface smoke run puts in
// place of every operator-state file: the trimmed FENK_UI_SMOKE_DATA_ROOT,
// empty when it is unset.
QString isolatedUiSmokeDataRoot();

} // namespace fenk::qtquick
