#include "platform/qt-quick/remote_media_jobs.h"

namespace fenk::qtquick {

void applyRemoteAppMediaJobCompletion(QHash<QString, QJsonObject>& jobs, QString& jobId, const QJsonObject& completion)
{
    const auto job = jobs.find(jobId);
    if (job == jobs.end())
        return;
    for (auto member = completion.begin(); member != completion.end(); ++member)
        job->insert(member.key(), member.value());
}

} // namespace fenk::qtquick
