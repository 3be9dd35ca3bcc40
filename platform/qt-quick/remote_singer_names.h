#pragma once

#include <QString>

namespace fenk::qtquick {

// Pure; any thread. The key under which the singer store and the saved
// removed queues file a singer name: cut to the remote text limit, control
// characters removed, white space simplified, case-folded. Two spellings of
// one name ("  ann  LEE") meet under one key.
QString remoteSingerNameKey(const QString& name);

} // namespace fenk::qtquick
