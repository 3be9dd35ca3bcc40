#pragma once

#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <QStringList>
#include <QVariantList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fenk::qtquick::testing_support {

// Records every operation handed to any seam of one state and answers from
// a table of canned results. Takes itself back before it goes.
class SeamLog {
public:
    struct Call {
        FenkOperatorFeature feature;
        std::string operation;
        QVariantList arguments;
    };

    explicit SeamLog(FenkQtQuickOperatorState& state) : m_state(state)
    {
        for (std::size_t i = 0; i < kFenkOperatorFeatureCount; ++i) {
            m_seams[i] = std::make_unique<Seam>(*this, static_cast<FenkOperatorFeature>(i));
            state.setFeatureSeam(static_cast<FenkOperatorFeature>(i), m_seams[i].get());
        }
    }
    ~SeamLog()
    {
        for (std::size_t i = 0; i < kFenkOperatorFeatureCount; ++i)
            m_state.setFeatureSeam(static_cast<FenkOperatorFeature>(i), nullptr);
    }
    SeamLog(const SeamLog&) = delete;
    SeamLog& operator=(const SeamLog&) = delete;

    std::vector<Call> named(const std::string& operation) const
    {
        std::vector<Call> found;
        for (const Call& call : m_calls) {
            if (call.operation == operation)
                found.push_back(call);
        }
        return found;
    }
    int count(const std::string& operation) const { return static_cast<int>(named(operation).size()); }
    void clear() { m_calls.clear(); }
    // The answer of an operation from now on.
    void answer(const std::string& operation, QVariant value) { m_answers[operation] = std::move(value); }

private:
    struct Seam : FenkFeatureSeam {
        Seam(SeamLog& owner, FenkOperatorFeature feature) : owner(owner), feature(feature) {}
        QVariant invoke(std::string_view operation, const QVariantList& arguments) override
        {
            owner.m_calls.push_back({feature, std::string(operation), arguments});
            const auto found = owner.m_answers.find(std::string(operation));
            return found == owner.m_answers.end() ? QVariant() : found->second;
        }
        SeamLog& owner;
        FenkOperatorFeature feature;
    };

    FenkQtQuickOperatorState& m_state;
    std::array<std::unique_ptr<Seam>, kFenkOperatorFeatureCount> m_seams;
    std::vector<Call> m_calls;
    std::map<std::string, QVariant> m_answers;
};

inline fenk_core* coreOf(FenkQtQuickOperatorState& state)
{
    return FenkOperatorStateTestAccess::core(state);
}

inline int addSongAt(FenkQtQuickOperatorState& state, const QString& path)
{
    return fenk_add_song_with_provider(coreOf(state), path.toUtf8().constData(), "", "", "", nullptr);
}

inline int addSingerNamed(FenkQtQuickOperatorState& state, const QString& name)
{
    return fenk_add_singer(coreOf(state), name.toUtf8().constData());
}

// The event queue as "singer:title" in queue order.
inline QStringList queueLines(FenkQtQuickOperatorState& state)
{
    fenk_core* core = coreOf(state);
    QStringList lines;
    for (int i = 0; i < fenk_queue_count(core); ++i)
        lines.append(QString::fromUtf8(fenk_queue_singer(core, i)) + QLatin1Char(':') +
                     QString::fromUtf8(fenk_queue_title(core, i)));
    return lines;
}

inline QStringList undoLabelsOf(FenkQtQuickOperatorState& state)
{
    QStringList labels;
    for (const OperatorHistoryAction& action : FenkOperatorStateTestAccess::history(state).undoActions)
        labels.append(action.label);
    return labels;
}

} // namespace fenk::qtquick::testing_support
