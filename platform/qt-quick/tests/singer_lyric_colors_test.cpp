#include "platform/qt-quick/audience_presentation.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

// The singer lyric colours of the operator state. Every settings save hands
// the recording controller its turn through the seam, which counts saves.

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

class SaveCounter {
public:
    explicit SaveCounter(State& state) : m_state(state)
    {
        for (std::size_t i = 0; i < kFenkOperatorFeatureCount; ++i)
            state.setFeatureSeam(static_cast<FenkOperatorFeature>(i), &m_seam);
    }
    ~SaveCounter()
    {
        for (std::size_t i = 0; i < kFenkOperatorFeatureCount; ++i)
            m_state.setFeatureSeam(static_cast<FenkOperatorFeature>(i), nullptr);
    }
    SaveCounter(const SaveCounter&) = delete;
    SaveCounter& operator=(const SaveCounter&) = delete;

    int saves() const { return m_seam.saves; }

private:
    struct Seam : FenkFeatureSeam {
        QVariant invoke(std::string_view operation, const QVariantList&) override
        {
            saves += operation == "saveQtSettings";
            return {};
        }
        int saves = 0;
    };
    State& m_state;
    Seam m_seam;
};

const QStringList kStandard{u"#56B4E9"_s, u"#E69F00"_s, u"#009E73"_s, u"#D55E00"_s, u"#CC79A7"_s};

TEST(SingerLyricColors, Normalisation)
{
    EXPECT_EQ(fenkDefaultSingerLyricColors(), kStandard);
    const struct {
        const char* name;
        QStringList colors;
        QStringList want;
    } kCases[] = {
        {"lower case is upper-cased", {u"#a1b2c3"_s}, {u"#A1B2C3"_s}},
        {"blanks around a colour go", {u"#56B4E9"_s, u"  #00ff00 "_s}, {u"#56B4E9"_s, u"#00FF00"_s}},
        {"an invalid text takes the standard colour of its place", {u"#000000"_s, u"red"_s, u"#12345"_s},
         {u"#000000"_s, u"#E69F00"_s, u"#009E73"_s}},
        {"six colours keep the first five", QStringList(6, u"#ffffff"_s), QStringList(5, u"#FFFFFF"_s)},
        {"an empty list stays empty", {}, {}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(fenkNormalizedSingerLyricColors(c.colors), c.want) << c.name;
}

TEST(SingerLyricColors, MutatorsOnTheOperatorState)
{
    struct Case {
        const char* name;
        QStringList before;
        std::function<void(State&)> change;
        QStringList after;
        int saves; // a save and an emission for a change, neither without one
    };
    const Case kCases[] = {
        {"six colours are ignored", kStandard,
         [](State& s) { s.setSingerLyricColors(QStringList(6, u"#FFFFFF"_s)); }, kStandard, 0},
        {"a lower-case colour is stored upper-case and saved once", {},
         [](State& s) { s.setSingerLyricColors({u"#abcdef"_s}); }, {u"#ABCDEF"_s}, 1},
        {"the same list again changes nothing", {u"#ABCDEF"_s},
         [](State& s) { s.setSingerLyricColors({u" #abcdef "_s}); }, {u"#ABCDEF"_s}, 0},
        {"the list through the property", {},
         [](State& s) { s.setProperty("singerLyricColors", QStringList{u" #00ff00 "_s}); }, {u"#00FF00"_s}, 1},
        {"red at position 1 of the standard list changes nothing", kStandard,
         [](State& s) { s.setSingerLyricColor(1, u"red"_s); }, kStandard, 0},
        {"red at position 1 of another list takes the standard colour",
         {u"#000000"_s, u"#111111"_s}, [](State& s) { s.setSingerLyricColor(1, u"red"_s); },
         {u"#000000"_s, u"#E69F00"_s}, 1},
        {"one colour replaced", kStandard, [](State& s) { s.setSingerLyricColor(4, u"#123abc"_s); },
         {u"#56B4E9"_s, u"#E69F00"_s, u"#009E73"_s, u"#D55E00"_s, u"#123ABC"_s}, 1},
        {"position 5 of a list of five is ignored", kStandard, [](State& s) { s.setSingerLyricColor(5, u"#000000"_s); },
         kStandard, 0},
        {"position -1 is ignored", kStandard, [](State& s) { s.setSingerLyricColor(-1, u"#000000"_s); }, kStandard, 0},
        {"a count of 0 empties the list", kStandard, [](State& s) { s.setSingerLyricColorCount(0); }, {}, 1},
        {"a count of 3 on an empty list gives the first three standard colours", {},
         [](State& s) { s.setSingerLyricColorCount(3); }, kStandard.mid(0, 3), 1},
        {"a count of 2 on the standard list keeps the first two", kStandard,
         [](State& s) { s.setSingerLyricColorCount(2); }, kStandard.mid(0, 2), 1},
        {"growing keeps the own colours and adds standard ones by position", {u"#000000"_s},
         [](State& s) { s.setSingerLyricColorCount(3); }, {u"#000000"_s, u"#E69F00"_s, u"#009E73"_s}, 1},
        {"a count of -1 is ignored", kStandard, [](State& s) { s.setSingerLyricColorCount(-1); }, kStandard, 0},
        {"a count of 6 is ignored", kStandard, [](State& s) { s.setSingerLyricColorCount(6); }, kStandard, 0},
        {"reset restores the five standard colours", {u"#000000"_s},
         [](State& s) { s.resetSingerLyricColors(); }, kStandard, 1},
        {"reset of the standard list changes nothing", kStandard, [](State& s) { s.resetSingerLyricColors(); },
         kStandard, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        State state;
        Access::lyrics(state).singerLyricColors = c.before;
        SaveCounter counter(state);
        QSignalSpy published(&state, &State::audiencePresentationChanged);
        c.change(state);
        EXPECT_EQ(state.singerLyricColors(), c.after);
        EXPECT_EQ(counter.saves(), c.saves);
        EXPECT_EQ(published.count(), c.saves);
    }
}

} // namespace
} // namespace fenk::qtquick
