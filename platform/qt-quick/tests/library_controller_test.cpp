#include "platform/qt-quick/library_controller.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/media_index_test_support.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/work_queue_test_support.h"

#include "core/api/fenk_api.h"
#include "core/media/karaoke_provider.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// The library facade the interface binds to: its meta-object, that it
// follows every change of the state, and that each method reaches its
// operation on a real core.
namespace fenk::qtquick {

// Stands in for the desktop's handler of local files: records each URL.
class FacadeDesktopRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

FenkLibraryController* libraryOf(State& state)
{
    return qobject_cast<FenkLibraryController*>(state.libraryController());
}

TEST(LibraryFacade, ProviderOptionsAreTheTwoFixedRowsThenTheCatalogueInOrder)
{
    State state;
    const QVariantList options = libraryOf(state)->providerOptions();
    ASSERT_EQ(options.size(), 39);
    auto option = [&](int i) { return options.at(i).toMap(); };
    EXPECT_EQ(option(0), (QVariantMap{{u"code"_s, QString()}, {u"label"_s, u"All providers"_s}}));
    EXPECT_EQ(option(1), (QVariantMap{{u"code"_s, u"?"_s}, {u"label"_s, u"Unknown provider"_s}}));
    EXPECT_EQ(option(2).value(u"label"_s).toString(), u"[SC] Sound Choice"_s);
    EXPECT_EQ(option(38).value(u"label"_s).toString(), u"[BKD] BuyKaraokeDownloads"_s);
    for (std::size_t i = 0; i < fenk::core::karaokeProviderCatalog.size(); ++i) {
        const auto& provider = fenk::core::karaokeProviderCatalog[i];
        const QString code = QString::fromUtf8(provider.code.data(), qsizetype(provider.code.size()));
        const QString name = QString::fromUtf8(provider.name.data(), qsizetype(provider.name.size()));
        EXPECT_EQ(option(int(i) + 2).value(u"code"_s).toString(), code);
        EXPECT_EQ(option(int(i) + 2).value(u"label"_s).toString(), u"[%1] %2"_s.arg(code, name));
    }
}

TEST(LibraryFacade, TheMetaObjectCarriesTheInterfaceNamesInOrder)
{
    struct Property {
        const char* name;
        const char* type;
        bool writable;
        bool constant;
    };
    const Property kProperties[] = {
        {"dialogVisible", "bool", false, false},
        {"mediaFolder", "QString", false, false},
        {"mediaFolderSources", "QVariantList", false, false},
        {"activeMediaFolderSourceCount", "int", false, false},
        {"indexProgressPercent", "int", false, false},
        {"indexing", "bool", false, false},
        {"indexProgressProcessed", "qulonglong", false, false},
        {"indexProgressTotal", "qulonglong", false, false},
        {"indexProgressText", "QString", false, false},
        {"preflightInProgress", "bool", false, false},
        {"preflightSummary", "QString", false, false},
        {"preflightIssueCount", "int", false, false},
        {"preflightIssueRows", "QVariantList", false, false},
        {"preflightIssuesVisible", "bool", false, false},
        {"songCount", "int", false, false},
        {"rows", "QVariantList", false, false},
        {"total", "int", false, false},
        {"page", "int", false, false},
        {"pageCount", "int", false, false},
        {"pageSize", "int", true, false},
        {"pageSizeOptions", "QStringList", false, false},
        {"rangeText", "QString", false, false},
        {"searchResults", "QStringList", false, false},
        {"providerFilter", "QString", false, false},
        {"providerOptions", "QVariantList", false, true},
        {"fieldFilter", "QString", false, false},
        {"wordFilter", "QString", false, false},
        {"recentFilter", "QString", false, false},
        {"venueFilter", "QString", false, false},
        {"searchDebounceMilliseconds", "int", false, true},
        {"commandLabelMode", "QString", true, false},
    };
    const QMetaObject& meta = FenkLibraryController::staticMetaObject;
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), int(std::size(kProperties)));
    for (int i = 0; i < int(std::size(kProperties)); ++i) {
        const QMetaProperty property = meta.property(meta.propertyOffset() + i);
        const Property& want = kProperties[i];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(property.name(), want.name);
        EXPECT_STREQ(property.typeName(), want.type);
        EXPECT_EQ(property.isWritable(), want.writable);
        EXPECT_EQ(property.isConstant(), want.constant);
        if (!want.constant) {
            EXPECT_EQ(property.notifySignal().name(), QByteArray("changed"));
        }
    }
    QStringList methods;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Method)
            methods.append(QString::fromLatin1(meta.method(i).methodSignature()));
    }
    EXPECT_EQ(methods, (QStringList{
                           u"setProviderFilter(QString,QString)"_s,
                           u"showDialog()"_s,
                           u"hideDialog()"_s,
                           u"setPageSize(int)"_s,
                           u"search(QString)"_s,
                           u"searchPage(QString,bool)"_s,
                           u"goToPage(int)"_s,
                           u"cycleFieldFilter(QString)"_s,
                           u"cycleWordFilter(QString)"_s,
                           u"cycleRecentFilter(QString)"_s,
                           u"cycleVenueFilter(QString)"_s,
                           u"queueResult(int,int)"_s,
                           u"queueResults(QVariantList,int)"_s,
                           u"queueSearchResults(QVariantList,int)"_s,
                           u"playResultNow(int,int)"_s,
                           u"copyResultText(int)"_s,
                           u"copyResultPath(int)"_s,
                           u"revealResult(int)"_s,
                           u"addMediaFolderSource(QString)"_s,
                           u"removeMediaFolderSource(int)"_s,
                           u"setMediaFolderSourceActive(int,bool)"_s,
                           u"rebuildActiveMediaFolders(bool)"_s,
                           u"runPreflight()"_s,
                           u"showPreflightIssues()"_s,
                           u"hidePreflightIssues()"_s,
                           u"revealPreflightIssue(int)"_s,
                       }));
}

TEST(LibraryFacade, EveryChangeOfTheStateIsAChangeOfTheFacade)
{
    State state;
    FenkLibraryController* library = libraryOf(state);
    EXPECT_EQ(library->parent(), &state);
    EXPECT_EQ(library->indexProgressPercent(), -1);
    QSignalSpy stateChanged(&state, &State::changed);
    QSignalSpy libraryChanged(library, &FenkLibraryController::changed);
    state.showLibraryDialog();
    state.cycleSongSearchWordFilter(QString());
    state.showMediaPreflightIssues();
    emit state.changed();
    EXPECT_GE(stateChanged.count(), 4);
    EXPECT_EQ(libraryChanged.count(), stateChanged.count());
    EXPECT_TRUE(library->dialogVisible());
    EXPECT_TRUE(library->preflightIssuesVisible());
    EXPECT_EQ(library->wordFilter(), state.songSearchWordFilter());
}

// ---- each method by name, on a real core

class LibraryMethods : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        desktop = std::make_unique<FacadeDesktopRecorder>();
        QDesktopServices::setUrlHandler(u"file"_s, desktop.get(), "open");
    }
    void TearDown() override { QDesktopServices::unsetUrlHandler(u"file"_s); }

    // A library of `count` songs in the folder, one singer, the page shown.
    void fill(State& state, int count)
    {
        fenk_core* core = Access::core(state);
        for (int i = 0; i < count; ++i) {
            const QString path = dir.filePath(u"Artist %1 - Title %1.mp3"_s.arg(i, 3, 10, QChar(u'0')));
            test::writeBytes(path, "mp3");
            ASSERT_GT(fenk_add_song(core, path.toUtf8().constData(),
                                    u"Title %1"_s.arg(i, 3, 10, QChar(u'0')).toUtf8().constData(),
                                    u"Artist %1"_s.arg(i).toUtf8().constData(), ""),
                      0);
        }
        Access::library(state).songCount = fenk_song_count(core);
        ASSERT_GT(fenk_add_singer(core, "Ann"), 0);
        state.refresh();
        state.setLibraryPageSize(100);
        state.showLibraryDialog();
    }

    QTemporaryDir dir;
    std::unique_ptr<FacadeDesktopRecorder> desktop;
};

// Calls `name` on the facade through its meta-object, as QML does.
bool invokeByName(QObject* object, const char* name, const QVariantList& arguments)
{
    const QMetaObject* meta = object->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != name || method.parameterCount() != arguments.size())
            continue;
        std::vector<QVariant> values;
        std::vector<void*> argv{nullptr};
        values.reserve(std::size_t(arguments.size()));
        for (int p = 0; p < method.parameterCount(); ++p) {
            QVariant value = arguments.at(p);
            if (!value.convert(method.parameterMetaType(p)))
                return false;
            values.push_back(value);
            argv.push_back(values.back().data());
        }
        QMetaObject::metacall(object, QMetaObject::InvokeMetaMethod, i, argv.data());
        return true;
    }
    return false;
}

TEST_F(LibraryMethods, EachMethodReachesItsOperation)
{
    struct Case {
        const char* method;
        QVariantList arguments;
        std::function<void(State&)> before;
        std::function<bool(State&)> reached;
    };
    auto queueCount = [](State& s) { return fenk_queue_count(Access::core(s)); };
    auto firstRow = [](State& s) { return s.libraryRows().value(0).toMap(); };
    const QString folder = dir.path();
    const QString fieldInitial = State().songSearchFieldFilter();
    const QString wordInitial = State().songSearchWordFilter();
    const QString recentInitial = State().songSearchRecentFilter();
    const QString venueInitial = State().songSearchVenueFilter();
    const std::vector<Case> kCases = {
        {"setProviderFilter", {u"sc"_s, QString()}, nullptr,
         [](State& s) { return s.songSearchProviderFilter() == u"SC"_s; }},
        {"showDialog", {}, [](State& s) { s.hideLibraryDialog(); }, [](State& s) { return s.libraryDialogVisible(); }},
        {"hideDialog", {}, nullptr, [](State& s) { return !s.libraryDialogVisible(); }},
        {"setPageSize", {500}, nullptr, [](State& s) { return s.libraryPageSize() == 500; }},
        {"search", {u"Title 007"_s}, nullptr,
         [](State& s) { return s.searchResults().size() == 1 && s.searchResults().first().contains(u"Title 007"_s); }},
        {"searchPage", {u"Title 007"_s, true}, nullptr, [](State& s) { return s.libraryTotal() == 1; }},
        {"goToPage", {2}, nullptr, [](State& s) { return s.libraryPage() == 2; }},
        {"cycleFieldFilter", {QString()}, nullptr,
         [fieldInitial](State& s) { return s.songSearchFieldFilter() != fieldInitial; }},
        {"cycleWordFilter", {QString()}, nullptr,
         [wordInitial](State& s) { return s.songSearchWordFilter() != wordInitial; }},
        {"cycleRecentFilter", {QString()}, nullptr,
         [recentInitial](State& s) { return s.songSearchRecentFilter() != recentInitial; }},
        {"cycleVenueFilter", {QString()}, nullptr,
         [venueInitial](State& s) { return s.songSearchVenueFilter() != venueInitial; }},
        {"queueResult", {0, 0}, nullptr, [&](State& s) { return queueCount(s) == 1; }},
        {"queueResults", {QVariantList{0, 1, 2}, 0}, nullptr, [&](State& s) { return queueCount(s) == 3; }},
        {"queueSearchResults", {QVariantList{0, 1}, 0}, [](State& s) { s.searchLibrary(u"Title"_s); },
         [&](State& s) { return queueCount(s) == 2; }},
        {"playResultNow", {0, 0}, nullptr,
         [&](State& s) { return fenk_current_song_id(Access::core(s)) == firstRow(s).value(u"id"_s).toInt(); }},
        {"copyResultText", {0}, [](State&) { QGuiApplication::clipboard()->clear(); },
         [&](State& s) {
             return QGuiApplication::clipboard()->text().contains(firstRow(s).value(u"title"_s).toString());
         }},
        {"copyResultPath", {0}, [](State&) { QGuiApplication::clipboard()->clear(); },
         [&](State& s) { return QGuiApplication::clipboard()->text() == firstRow(s).value(u"path"_s).toString(); }},
        {"revealResult", {0}, nullptr,
         [&](State&) { return !desktop->opened.isEmpty() && desktop->opened.last().toLocalFile() == folder; }},
        {"addMediaFolderSource", {folder}, nullptr,
         [](State& s) { return s.mediaFolderSources().size() == 1 && s.mediaFolder() == QDir::cleanPath(s.mediaFolder()); }},
        {"removeMediaFolderSource", {0}, [folder](State& s) { s.addMediaFolderSource(folder); },
         [](State& s) { return s.mediaFolderSources().isEmpty(); }},
        {"setMediaFolderSourceActive", {0, false}, [folder](State& s) { s.addMediaFolderSource(folder); },
         [](State& s) { return s.mediaFolderSources().size() == 1 && s.activeMediaFolderSourceCount() == 0; }},
        {"rebuildActiveMediaFolders", {true}, nullptr,
         [](State& s) { return s.status() == u"Choose existing media folders before rebuilding the Plax index"_s; }},
        {"runPreflight", {}, nullptr, [](State& s) { return s.mediaPreflightInProgress(); }},
        {"showPreflightIssues", {}, nullptr, [](State& s) { return s.mediaPreflightIssuesVisible(); }},
        {"hidePreflightIssues", {}, [](State& s) { s.showMediaPreflightIssues(); },
         [](State& s) { return !s.mediaPreflightIssuesVisible(); }},
        {"revealPreflightIssue", {0},
         [folder](State& s) {
             Access::mediaFolders(s).mediaPreflightIssueRows = {
                 QVariantMap{{u"issue"_s, u"Missing CDG"_s}, {u"mediaPath"_s, folder + u"/Artist 0 - Title 000.mp3"_s}}};
         },
         [&](State& s) {
             return s.status() == u"Opened media folder for Artist 0 - Title 000.mp3"_s
                 && desktop->opened.last().toLocalFile() == folder;
         }},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.method);
        State state;
        fill(state, 120);
        Access::mediaFolders(state).configuredFolders.clear();
        Access::mediaFolders(state).activeFolders.clear();
        if (row.before)
            row.before(state);
        desktop->opened.clear();
        ASSERT_FALSE(row.reached(state)) << "already true before the call";
        ASSERT_TRUE(invokeByName(libraryOf(state), row.method, row.arguments));
        EXPECT_TRUE(row.reached(state));
        test::spinUntil([&] { return !state.mediaWorkInProgress(); });
    }
}

TEST_F(LibraryMethods, AQmlDocumentReadsRowsAndWritesThePageSize)
{
    State state;
    fill(state, 120);
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(u"operatorState"_s, &state);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        QtObject {
            property int rowCount: operatorState.library.rows.length
            property string firstTitle: operatorState.library.rows.length > 0 ? operatorState.library.rows[0].title : ""
            function choosePageSize(size) { operatorState.library.pageSize = size }
        }
    )",
                      QUrl());
    std::unique_ptr<QObject> document(component.create());
    ASSERT_NE(document, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(document->property("rowCount").toInt(), 100);
    EXPECT_EQ(document->property("firstTitle").toString(), state.libraryRows().value(0).toMap().value(u"title"_s));
    QMetaObject::invokeMethod(document.get(), "choosePageSize", Q_ARG(QVariant, 250));
    EXPECT_EQ(state.libraryPageSize(), 250);
    // The binding followed the new page through the facade's notification.
    EXPECT_EQ(document->property("rowCount").toInt(), 120);
}

} // namespace
} // namespace fenk::qtquick

#include "library_controller_test.moc"
