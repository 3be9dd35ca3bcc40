#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

namespace fenk::qtquick {

// GUI thread. Files a finished media job under the remote job it answers:
// when `jobs` holds `jobId`, that job's object takes over every member of
// `completion`; otherwise nothing changes.
void applyRemoteAppMediaJobCompletion(QHash<QString, QJsonObject>& jobs, QString& jobId, const QJsonObject& completion);

} // namespace fenk::qtquick
