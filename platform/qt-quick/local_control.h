#pragma once

#include <QJsonArray>

namespace fenk::qtquick {

// The names of the commands the authenticated local-control socket answers,
// in the order scripts list them. Any thread; needs no application object.
QJsonArray localControlCommandNames();

} // namespace fenk::qtquick
