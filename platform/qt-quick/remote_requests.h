#pragma once

#include <QString>

namespace fenk::qtquick {

// Pure. The key under which the singer store and the venue's saved queues
// know a singer: at most the store's text limit, without control characters
// (tabs and line breaks become blanks), blanks simplified, case-folded.
QString remoteSingerNameKey(const QString& name);

} // namespace fenk::qtquick
