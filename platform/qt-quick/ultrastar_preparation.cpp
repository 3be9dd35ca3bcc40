#include "platform/qt-quick/ultrastar_preparation.h"

#include "core/lyrics/ultrastar_assets.h"
#include "core/text/text_normalization.h"

#include <QFileInfo>

#include <exception>

FenkUltraStarPreparation fenkPrepareUltraStar(const QString& textPath, const std::shared_ptr<std::atomic_bool>& cancel)
{
    const auto isCancelled = [&cancel] { return cancel && cancel->load(); };
    if (isCancelled())
        return {};
    FenkUltraStarPreparation result;
    try {
        const QByteArray utf8 = textPath.toUtf8();
        const fenk::core::UltraStarAssets assets = fenk::core::readUltraStarAssets(
            fenk::core::pathFromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))),
            isCancelled);
        std::shared_ptr<fenk_lyric_timeline> timeline =
            fenkOwnedLyricTimeline(fenk_lyric_timeline_parse(5, assets.text.data(), assets.text.size()));
        if (isCancelled())
            return {};
        if (!fenk_lyric_timeline_ok(timeline.get())) {
            result.error = QString::fromUtf8(fenk_lyric_timeline_error(timeline.get()));
            return result;
        }
        result.timeline = std::move(timeline);
        result.source = QFileInfo(textPath).canonicalFilePath();
        const std::string audio = assets.audioPath.string();
        result.audioPath = QString::fromUtf8(audio.data(), static_cast<qsizetype>(audio.size()));
    } catch (const std::exception& failure) {
        if (isCancelled())
            return {};
        FenkUltraStarPreparation failedResult;
        failedResult.error = QString::fromUtf8(failure.what());
        return failedResult;
    }
    return result;
}
